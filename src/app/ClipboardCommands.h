#pragma once

#include "document/Clipboard.h"

#include <QObject>

#include <cstdint>

namespace quillmark::app {

class TForm1;

// Edit ▸ Copy and Paste with the program's own clipboard, one for every open design; other
// programs are given a picture of what was copied.
class ClipboardCommands : public QObject
{
public:
    explicit ClipboardCommands(TForm1& form);

    document::Clipboard& contents() { return m_clipboard; }
    bool canPaste() const { return m_clipboard.canPaste(); }

    // Edit > Copy and Paste, the tool strip's buttons 16 and 15, for the active design.
    void copySelection();
    void paste();
    // A picture key that no open design and nothing on the clipboard uses.
    std::int32_t drawPictureKey() const;

private:
    TForm1& m_form;
    // What Copy took, for Paste into any open design.
    document::Clipboard m_clipboard;
};

} // namespace quillmark::app
