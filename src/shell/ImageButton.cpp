/*
 * Draws and drives a self-painted button that shows either a picture or a caption in three looks:
 * flat, raised (pointer over it or left button down) and sunken (the pressed look, or held down
 * while raised). Pointer events set m_raised and m_down, each setter repaints only on a change,
 * and a left release inside the button after a left press on it emits clicked. An accessibility
 * factory, registered by the first button constructed, gives assistive technology a button
 * interface whose checked or pressed state comes from pressedLook and whose press action calls
 * click.
 */
#include "shell/ImageButton.h"

#include "shell/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace quillmark::shell {

namespace {

// Image buttons draw themselves, so assistive technology learns from here that they are buttons,
// that they can be pressed, and which tool or switch is on.
class ImageButtonAccessible : public QAccessibleWidget
{
public:
    explicit ImageButtonAccessible(ImageButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            s.checkable = true;
            // For a tool or switch the pressed look is reported as checked.
            s.checked = button()->pressedLook();
        }
        // Only a non-checkable button reports its pressed look as pressed, so a checkable one is
        // never both checked and pressed.
        s.pressed = button()->pressedLook() && !button()->isCheckable();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override
    {
        // The press action does nothing while the button is disabled or hidden, matching what a
        // pointer click could do.
        if (name == pressAction() && button()->isEnabled() && button()->isVisible())
            button()->click();
    }

    // The buttons take no keyboard focus, so no key is reported for the press action.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ImageButton* button() const { return static_cast<ImageButton*>(widget()); }
};

QAccessibleInterface* imageButtonAccessible(const QString& className, QObject* object)
{
    // Qt asks the factory about every accessible object; this one answers only for objects whose
    // class name is exactly ImageButton's, and nullptr lets Qt fall back to its other factories.
    if (className == QLatin1String(ImageButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new ImageButtonAccessible(static_cast<ImageButton*>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // The static's initializer runs once, so the factory is registered only on the first
    // construction, however many buttons follow.
    static const bool installed = [] {
        QAccessible::installFactory(imageButtonAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

ImageButton::ImageButton(const QString& name, const QString& hint, const QPixmap& picture, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_hint(hint)
{
    installAccessibleFactory();
    nameControl(this, name, hint);
    // A picture button is held at its size hint, the picture plus its frame.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(hint);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

ImageButton::ImageButton(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption)
{
    installAccessibleFactory();
    nameControl(this, name, caption);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // A caption button may stretch across its column, but its height stays fixed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ImageButton::setCaption(const QString& caption)
{
    m_caption = caption;
    // The accessible name follows the caption so assistive technology reads the new text.
    setAccessibleName(caption);
    update();
}

void ImageButton::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void ImageButton::setPressedLook(bool pressed)
{
    // Returning early on no change avoids a repaint and a needless state-change event.
    if (m_pressedLook == pressed)
        return;
    m_pressedLook = pressed;
    update();
    // Only checkable buttons announce the change, and the event marks just the checked flag as
    // changed.
    if (m_checkable && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void ImageButton::setRaised(bool raised)
{
    if (m_raised == raised)
        return;
    m_raised = raised;
    update();
}

QSize ImageButton::sizeHint() const
{
    // A caption button asks for 100 pixels of width and 10 more than a line of text in height.
    if (m_picture.isNull())
        return {100, fontMetrics().height() + 10};
    // The picture in device-independent pixels plus 3 on each side for the frame, e.g. a 24×24
    // picture asks for 30×30.
    return m_picture.deviceIndependentSize().toSize() + QSize(6, 6);
}

QSize ImageButton::minimumSizeHint() const
{
    if (m_picture.isNull())
        return {fontMetrics().horizontalAdvance(QStringLiteral("Ba")) + 10, fontMetrics().height() + 10};
    return sizeHint();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // The button is sunken when the pressed look is on, or while the left button is held and the
    // button is raised.
    const bool sunken = m_pressedLook || (m_down && m_raised);
    if (sunken || m_raised) {
        // Sunken buttons fill with Midlight; raised caption buttons fill with Light; raised
        // picture buttons keep the background and get only the frame.
        if (sunken)
            p.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Midlight));
        else if (m_picture.isNull())
            p.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Light));
        qDrawShadePanel(&p, r, palette(), sunken, 1);
    }
    // Sunken content moves 1 pixel right and down, so it reads as pushed in.
    const int shift = sunken ? 1 : 0;
    if (!m_picture.isNull()) {
        const QSize size = m_picture.deviceIndependentSize().toSize();
        // A disabled button draws the greyed variant QIcon derives for the Disabled mode, at the
        // widget's device pixel ratio.
        const QPixmap shown = isEnabled() ? m_picture : QIcon(m_picture).pixmap(size, devicePixelRatioF(), QIcon::Disabled);
        p.drawPixmap(QPoint((width() - size.width()) / 2 + shift, (height() - size.height()) / 2 + shift), shown);
    } else {
        QFont f = font();
        // A raised caption is underlined in the link colour, looking like a hyperlink under the
        // pointer.
        f.setUnderline(m_raised);
        p.setFont(f);
        p.setPen(palette().color(m_raised ? QPalette::Link : QPalette::WindowText));
        // The caption is inset 6 pixels from the left and 4 from the right, on one vertically
        // centred line.
        p.drawText(r.adjusted(6 + shift, shift, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_caption);
    }
}

void ImageButton::enterEvent(QEnterEvent*)
{
    // A disabled button neither raises nor emits raisedByPointer.
    if (!isEnabled())
        return;
    setRaised(true);
    emit raisedByPointer();
}

void ImageButton::leaveEvent(QEvent*)
{
    // Leaving forgets a held press, so the later release emits no click.
    m_down = false;
    setRaised(false);
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_down = true;
    // Raising on press makes the button sunken at once even if the pointer had not raised it.
    setRaised(true);
    update();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasDown = m_down;
    m_down = false;
    update();
    // A click needs a left press on this button that was not cancelled, and a release inside its
    // rectangle.
    if (wasDown && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace quillmark::shell
