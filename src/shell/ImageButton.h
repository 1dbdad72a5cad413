#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace quillmark::shell {

// A button drawn as a picture: flat until the pointer is over it, then raised (showing its hint),
// acting on mouse-up. Used for the tool strip and the next-action buttons, whose caption is drawn
// on the picture.
class ImageButton : public QWidget
{
    Q_OBJECT

public:
    ImageButton(const QString& name, const QString& hint, const QPixmap& picture, QWidget* parent);
    // A button whose picture is its caption.
    ImageButton(const QString& name, const QString& caption, QWidget* parent);

    void setCaption(const QString& caption);
    void setPicture(const QPixmap& picture);
    QString caption() const { return m_caption; }
    QString hint() const { return m_hint; }
    // The look of the current tool's button (and of a switch that is on).
    void setPressedLook(bool pressed);
    bool pressedLook() const { return m_pressedLook; }
    // A tool or a switch: assistive technology reads the pressed look as its checked state.
    void setCheckable(bool checkable) { m_checkable = checkable; }
    bool isCheckable() const { return m_checkable; }
    // What a click does, for assistive technology's press action.
    void click() { emit clicked(); }
    void setRaised(bool raised);
    bool isRaised() const { return m_raised; }

    QSize sizeHint() const override;
    // A picture keeps its size; a caption may be cut short in a narrow column.
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void raisedByPointer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QString m_caption;
    QString m_hint;
    bool m_raised = false;
    bool m_down = false;
    bool m_pressedLook = false;
    bool m_checkable = false;
};

} // namespace quillmark::shell
