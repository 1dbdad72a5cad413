#pragma once

#include "document/Geometry.h"
#include "document/History.h"
#include "editing/PageCode.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document

namespace quillmark::editing {

class ClipEditor;

// The clip editor's Insert: what the editor holds becomes records of the design. Mode 51 stores
// the picture once as a picture data record and adds a clip for the whole picture or one per
// outline; mode 510 adds clips of the selected clip's picture; mode 503 changes the selected
// clip (and adds a clip for every further outline). Every clip appended is an undo step of its
// own; in mode 503 lifting the clip is a step and its change follows in it.

// The style of new clips, from the window's settings (clframe, frcolor, frwidth, shpict,
// frplas), as plain values.
struct ClipStyle
{
    std::int32_t clframe = 0;
    std::int32_t frcolor = 0;
    double frwidth = 0;                       // millimetres
    std::uint8_t shpict[3] = {0, 0, 0};       // elevation, fade, lightness
    std::int32_t frplas = 0;
};

struct ClipInsertSettings
{
    ClipStyle style;
    // A new picture key, free in every open design. Without it, or when its key is taken in this
    // design, a random key that this design does not use is drawn.
    std::function<std::int32_t()> drawPictureKey;
    // For the clips' page-unit coordinates.
    document::ScreenMetrics metrics;
    // Hint page 1077 ("The picture or the clips are in the upper left corner...") is switched on.
    bool hint1077 = true;
};

struct ClipInsertResult
{
    enum class Failure {
        None,
        NoPicture,        // the editor read nothing: the design is untouched
        NoClip,           // modes 503/510: the selection is not a picture clip with a key
        OtherPicture,     // modes 503/510: the selected clip shows another picture than the editor
    };
    Failure failure = Failure::None;

    // What the window does next. Mode 503: a full repaint, `select` becomes the only selected
    // record with its handles and `page` is 401 (20 when nothing could be selected). Modes 51
    // and 510: 200 ms later paint every live clip with `pictureKey`, then show `page` (hint
    // 1077 when it is on, else 20).
    PageCode page = PageCode::Pointer;
    bool fullRepaint = false;
    std::int32_t pictureKey = 0;              // the key to paint (modes 51 and 510)
    document::itemRec_t* select = nullptr;    // mode 503
    std::vector<document::itemRec_t*> appended;   // the clips appended, in order
    // Record ids whose render caches must go (the clip changed or lifted), and what clearing
    // the redo steps took out of the list; refresh Undo and Redo in any case.
    std::vector<std::int32_t> droppedCaches;
    document::Purged purged;

    bool ok() const { return failure == Failure::None; }
};

// Inserts what the editor holds into the design in the editor's mode. The design's selection is
// cleared afterwards; in mode 503 `select` is then the only selected record. The design's
// handles must have been erased by the caller. An editor that read no picture, or a selection
// that is no longer a picture clip of the editor's picture, leaves the design untouched.
ClipInsertResult insertFromEditor(const ClipEditor& editor, document::itemList_t& design,
                                  const ClipInsertSettings& settings);

// Whether Insert would find what it needs in the design, without changing it: the failure that
// insertFromEditor() would return before touching anything, or None. The editor's window asks
// first, so that it can say why and stay open with the outlines.
ClipInsertResult::Failure checkInsertTarget(const ClipEditor& editor, const document::itemList_t& design);

// What the editor's window says when the selection changed under an editor of modes 503 and 510.
inline const QString kClipNotSelectedMessage =
    QStringLiteral("The clip you opened this picture from is no longer selected. Select a clip of this picture in "
                   "your design, then click Insert again.");

// The source region of a whole picture shown at `shownWidth` x `shownHeight` and `zoom`: each
// side round(shown / zoom), made odd by taking 1 from an even side.
struct ClipSourceRect
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const ClipSourceRect&, const ClipSourceRect&) = default;
};
ClipSourceRect wholePictureSource(std::int32_t shownWidth, std::int32_t shownHeight, double zoom);

} // namespace quillmark::editing
