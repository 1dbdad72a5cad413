// Copy and Paste through the program's clipboard, and picture keys that no design uses.
#include "app/ClipboardCommands.h"

#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "document/Geometry.h"
#include "document/Identifiers.h"
#include "output/ClipboardPicture.h"
#include "render/StandardEffects.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillmark::app {

using namespace quillmark::document;

// Parented to the form, so the form's lifetime bounds this object and its reference.
ClipboardCommands::ClipboardCommands(TForm1& form) : QObject(&form), m_form(form) {}

void ClipboardCommands::copySelection()
{
    TSandbox* active = m_form.windows().active();
    // With nothing selected, neither clipboard is touched.
    if (!active || !active->editor().hasSelection())
        return;
    active->editor().copySelection(m_clipboard);
    // Other programs get a picture of what was copied; Paste here uses the items themselves.
    QString problem;
    const QImage picture = output::clipboardPicture(m_clipboard.list(), &render::standardEffects(),
                                                    document::screenMetrics(), &problem);
    // A null picture leaves the system clipboard as it was, while the program's own clipboard
    // already holds the copied items.
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
    m_form.showSelectionState();
}

void ClipboardCommands::paste()
{
    TSandbox* active = m_form.windows().active();
    if (!active || !m_clipboard.canPaste())
        return;
    // Paste is given a key drawer, so each pasted picture can receive a key that no open design
    // uses.
    active->applyEdit(active->editor().paste(m_clipboard, [this] { return drawPictureKey(); }));
    // Focus returns to the canvas, so the next keys act on the pasted items.
    active->canvas()->setFocus();
}

std::int32_t ClipboardCommands::drawPictureKey() const
{
    const QList<TSandbox*> open = m_form.windows().sandboxes();
    // The predicate says whether a key is taken. drawIdentifier is started at 1 and calls it; a
    // key counts as taken if the clipboard holds it, or if any open design has it on its front or
    // on its other side.
    return drawIdentifier(1, [this, &open](std::int32_t key) {
        if (m_clipboard.holdsPicture(key))
            return true;
        return std::any_of(open.begin(), open.end(), [key](TSandbox* w) {
            const document::itemList_t* back = w->design().otherSide();
            return w->design().findPictureData(key) != nullptr || (back && back->findPictureData(key) != nullptr);
        });
    });
}

} // namespace quillmark::app
