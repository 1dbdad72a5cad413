#pragma once

#include "editing/ClipInsert.h"

#include <QObject>
#include <QString>

namespace quillmark::app {

class TForm1;
class TSandbox;

// Insert ▸ Picture and the clip editor's hand-over: a picture chosen, opened or dropped goes to
// the clip editor; a design file chosen is pasted; what the editor's Insert made goes into the
// active design.
class PictureInsertion : public QObject
{
public:
    explicit PictureInsertion(TForm1& form);

    // Insert > Picture: a design file chosen is pasted into the active design, a picture opens
    // in the clip editor.
    void insertPicture();
    // The clip editor on a picture file, in the active design (a new one when none is open).
    void openPictureInsertion(const QString& path);
    // The clip editor on the selected clip (`command` 503) or making copies of it (510), named
    // after the picture the clip was cut from.
    void editSelectedClip(int command);
    // A double click on a clip of the active design.
    void clipEditorAsked(TSandbox& window);
    // The clip editor's Insert, into the active design (a new picture into a new design when
    // none is open). What refused it, or None.
    editing::ClipInsertResult::Failure insertClips(const editing::ClipEditor& clipEditor);
    // A hint page sends the open clip editor back to its options page.
    void pictureEditorToOptions(bool lastOutline);

private:
    // A design file read into the program's clipboard and pasted as by Paste; the clipboard is
    // emptied when the file cannot be read.
    void pasteDesignFile(const QString& path);

    TForm1& m_form;
};

} // namespace quillmark::app
