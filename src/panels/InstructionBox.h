#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmark::panels {

// A read-only instruction text of a panel. A key word is set in bold at its first exact
// occurrence; a link at its first occurrence in any case is underlined, turns blue while the
// pointer is over the box, and a click anywhere in the box runs its action.
class InstructionBox : public QLabel
{
public:
    InstructionBox(const QString& name, QWidget* parent);

    void setInstruction(const QString& text, const QString& boldWord = {}, const QString& linkWord = {});
    // Several key words, each bold at its first exact occurrence (the hint pages have two).
    void setInstructionWithKeyWords(const QString& text, const QStringList& boldWords, const QString& linkWord);
    void setLinkAction(std::function<void()> action) { m_action = std::move(action); }
    // Runs by the pointer entering or leaving the box; public so that the panel can reset the look.
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }
    bool hasLink() const { return !m_link.isEmpty(); }
    QString plainText() const { return m_text; }

    // The marked text as rich text: what the box shows.
    static QString markup(const QString& text, const QString& boldWord, const QString& linkWord, bool linkHighlighted);
    static QString markupWithKeyWords(const QString& text, const QStringList& boldWords, const QString& linkWord,
                                      bool linkHighlighted);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();

    QString m_text;
    QStringList m_bold;
    QString m_link;
    bool m_highlighted = false;
    std::function<void()> m_action;
};

} // namespace quillmark::panels
