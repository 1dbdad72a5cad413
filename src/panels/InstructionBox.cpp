/*
 * Shows an instruction as word-wrapped rich text. markupWithKeyWords HTML-escapes the text and
 * wraps the first occurrence of each bold word and of the link word in tags, and render turns the
 * stored text, words, link and highlight state into the label's content. Setting a new instruction
 * stores all of these, resets the highlight and renders. Entering or leaving the box toggles the
 * highlight, which re-renders only when there is a link and the state actually changes. A
 * left-button release anywhere in the box runs the link action when both a link and an action are
 * set.
 */
#include "panels/InstructionBox.h"

#include "shell/Accessible.h"

#include <QMouseEvent>

namespace quillmark::panels {

namespace {

// One span to wrap: at characters from at, with length characters, between open and close.
struct Mark
{
    qsizetype at = -1;
    qsizetype length = 0;
    QString open;
    QString close;
};

} // namespace

InstructionBox::InstructionBox(const QString& name, QWidget* parent) : QLabel(parent)
{
    shell::nameControl(this, name);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    // Qt itself makes no part of the text clickable; the whole box reacts through
    // mouseReleaseEvent.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

QString InstructionBox::markup(const QString& text, const QString& boldWord, const QString& linkWord, bool linkHighlighted)
{
    return markupWithKeyWords(text, boldWord.isEmpty() ? QStringList() : QStringList{boldWord}, linkWord, linkHighlighted);
}

QString InstructionBox::markupWithKeyWords(const QString& text, const QStringList& boldWords, const QString& linkWord,
                               bool linkHighlighted)
{
    std::vector<Mark> marks;
    for (const QString& boldWord : boldWords)
        if (!boldWord.isEmpty())
            if (const qsizetype at = text.indexOf(boldWord, 0, Qt::CaseSensitive); at >= 0)
                marks.push_back({at, boldWord.size(), QStringLiteral("<b>"), QStringLiteral("</b>")});
    if (!linkWord.isEmpty())
        if (const qsizetype at = text.indexOf(linkWord, 0, Qt::CaseInsensitive); at >= 0)
            marks.push_back({at, linkWord.size(),
                             linkHighlighted ? QStringLiteral("<u style=\"color:#0000ff\">") : QStringLiteral("<u>"),
                             QStringLiteral("</u>")});
    // Marks are sorted by start so the text is emitted left to right.
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
    // Overlapping marks cannot both be nested properly; the later one gives way.
    QString out;
    qsizetype pos = 0;
    for (const Mark& m : marks) {
        // For example, in "Click here" the bold mark "Click h" ends at 7, so the link "here"
        // starting at 6 is dropped.
        if (m.at < pos)
            continue;
        // Each piece is escaped separately so that only the tags added here stay markup.
        out += text.mid(pos, m.at - pos).toHtmlEscaped();
        out += m.open + text.mid(m.at, m.length).toHtmlEscaped() + m.close;
        pos = m.at + m.length;
    }
    out += text.mid(pos).toHtmlEscaped();
    return out;
}

void InstructionBox::setInstruction(const QString& text, const QString& boldWord, const QString& linkWord)
{
    setInstructionWithKeyWords(text, boldWord.isEmpty() ? QStringList() : QStringList{boldWord}, linkWord);
}

void InstructionBox::setInstructionWithKeyWords(const QString& text, const QStringList& boldWords, const QString& linkWord)
{
    m_text = text;
    m_bold = boldWords;
    m_link = linkWord;
    // A new instruction starts unhighlighted even while the pointer is over the box.
    m_highlighted = false;
    setCursor(linkWord.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    render();
}

void InstructionBox::setHighlighted(bool highlighted)
{
    // A box without a link never highlights.
    if (m_link.isEmpty() || highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    render();
}

void InstructionBox::render() { setText(markupWithKeyWords(m_text, m_bold, m_link, m_highlighted)); }

void InstructionBox::enterEvent(QEnterEvent* event)
{
    setHighlighted(true);
    QLabel::enterEvent(event);
}

void InstructionBox::leaveEvent(QEvent* event)
{
    setHighlighted(false);
    QLabel::leaveEvent(event);
}

void InstructionBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_link.isEmpty() && m_action)
        m_action();
    QLabel::mouseReleaseEvent(event);
}

} // namespace quillmark::panels
