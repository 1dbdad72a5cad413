#pragma once

#include "document/History.h"
#include "document/itemList.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <Qt>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace quillmark::render::picture {
class SvgPicture;
}

namespace quillmark::editing {

// The clip editor's logic without a widget: the picture it shows, its zoom and orientation, the
// clip outlines drawn on it with their own undo history, and the pointer and key handling of
// its tools. The widget forwards input in view pixels (the top-left pixel of the shown picture
// is (0, 0)), paints the part it shows with `paintPicture()` and then `paintOverlay()`, and
// applies what each call reports. Every outline coordinate is a pixel of the full-size picture
// as oriented; a view pixel v is picture pixel round(v / zoom()), at every zoom of the tables.

// The host code the editor was opened under; fixed for its life.
enum class ClipEditorMode : std::int32_t {
    NewPicture = 51,     // a picture file
    EditClip = 503,      // the selected clip is replaced by what the editor produces
    NewClips = 510,      // further clips from the selected clip's picture
};

// `clipEditorState`.
enum class ClipEditorState : std::int32_t {
    Pointer = 0,
    RectangleTool = 500,
    DraggingRectangle = 501,
    RoundTool = 508,
    DraggingRound = 509,
};

// The tools of the strip.
enum class ClipTool { Pointer, Rectangle, Round };

// `insertMode`: what Insert makes of the picture.
enum class ClipInsertMode : std::int32_t { EntireImage = 0, Clips = 1, RoundClips = 2 };

// Why a picture could not be read. Only an unknown extension goes without a message; every
// other failure shows kInvalidPictureMessage.
struct ClipReadResult
{
    enum class Error {
        None,
        UnknownExtension,    // not a picture type the editor knows
        CannotOpen,          // the file could not be read
        InvalidPicture,      // its decoder refused it
        NoPictureClip,       // modes 503 and 510: no picture clip with its picture selected
    };
    Error error = Error::None;
    QString detail;          // the decoder's or the file system's own words, for logs and tests

    bool ok() const { return error == Error::None; }
    bool showsMessage() const { return error == Error::CannotOpen || error == Error::InvalidPicture; }
};

inline const QString kInvalidPictureMessage = QStringLiteral("This is not a valid file.");

// How the view is laid out around the picture panel: where the panel sits, which scroll bars
// show and their ranges (the value of a bar shifts the panel by that many pixels).
struct ClipViewLayout
{
    QRect panel;                   // in the view's coordinates, before scrolling
    bool horizontalBar = false;
    bool verticalBar = false;
    int horizontalRange = 0;
    int verticalRange = 0;
};

// The live outlines by shape, for the options panel's summary.
struct ClipSummary
{
    int rectangular = 0;
    int round = 0;
    bool empty() const { return rectangular == 0 && round == 0; }
};

// What an input did, for the widget to apply.
struct ClipEditorOutcome
{
    bool repaint = false;              // the view changed: paint the shown picture and the overlay
    bool outlineMade = false;          // a new outline: show hint page 1076 when that hint is on
    bool historyChanged = false;       // refresh undo, redo and the summary
    bool toolChanged = false;          // the pressed tool button and the Insert list follow tool()
    bool showOptionsPage = false;      // the left panel returns to the options page
    Qt::CursorShape cursor = Qt::ArrowCursor;
};

class ClipEditor
{
public:
    // The zoom a picture can be shown at: the slider's range.
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 3.0;
    // A shown picture larger than the decoded one and than this side squared is not held whole:
    // the view draws the part it shows from the decoded picture.
    static constexpr int kMaxViewSide = 1600;
    static constexpr int kHoldDelayMs = 200;       // press-and-hold of the outline tools
    static constexpr int kFirstReadDelayMs = 100;  // first read of a new picture after showing
    static constexpr int kPickTolerance = 5;       // view pixels

    // Mode 51: nothing is read yet; call openFirstDisplay (or read) once the view is visible.
    explicit ClipEditor(QString pictureFile);
    // Modes 503 and 510: the picture of the design's first selected item, which must be a picture
    // clip whose picture data record is in the design. Null when it is not (the host hides), or
    // when its picture cannot be decoded (`failure` says why when given).
    static std::unique_ptr<ClipEditor> forClip(ClipEditorMode mode, const document::itemList_t& design,
                                               ClipReadResult* failure = nullptr);
    ~ClipEditor();
    ClipEditor(const ClipEditor&) = delete;
    ClipEditor& operator=(const ClipEditor&) = delete;

    ClipEditorMode mode() const { return m_mode; }
    const QString& pictureFile() const { return m_pictureFile; }
    std::int32_t pictureType() const { return m_pictureType; }
    // The picture's bytes as read, which Insert stores; empty until a read succeeded.
    const QByteArray& pictureBytes() const { return m_pictureBytes; }
    // Modes 503 and 510: the key of the picture data record the editor was opened on; 0 in 51.
    std::int32_t pictureKey() const { return m_pictureKey; }
    bool hasPicture() const { return (!m_decoded.isNull() || m_svg) && !m_shownSize.isEmpty(); }

    // --- reading (mode 51) ------------------------------------------------------------------
    // Reads the file at a JPEG decode scale (0 full, 1 half, 2 quarter, 3 eighth; ignored by the
    // other types) and shows it unresampled: zoom() becomes the decode factor. A reduced decode
    // that leaves a side of a pixel or less is done again at full size. On failure the editor
    // keeps what it showed before, and Insert stores the bytes of the picture it shows, never a
    // file that changed since.
    ClipReadResult read(int decodeScale);
    // The decode scale for the first display of a JPEG whose eighth-size decode is
    // `eighthSize`: how many times it fits the view without its scroll bars decides.
    static int firstDisplayScale(QSize eighthSize, QSize viewSize, int verticalBarWidth, int horizontalBarHeight);
    // The whole first display: an eighth-size read, then a finer one when the view has room.
    ClipReadResult openFirstDisplay(QSize viewSize, int verticalBarWidth, int horizontalBarHeight);

    // --- zoom -------------------------------------------------------------------------------
    double zoom() const { return m_zoom; }                    // `editorZoom`
    int decodeScale() const { return m_decodeScale; }
    QString zoomLabel() const { return zoomLabel(m_zoom); }   // "12%" for 12.5 %
    int sliderValue() const { return sliderValue(m_zoom); }
    static QString zoomLabel(double zoom);
    static int sliderValue(double zoom);                      // whole percent, rounded down
    static QString sliderDragLabel(int position);             // while the slider is dragged
    static double sliderZoom(int position);                   // max(position, 1) / 100
    static double zoomOutFrom(double zoom);
    static double zoomInFrom(double zoom);
    // Applies a zoom (kept within kMinZoom..kMaxZoom): an exact JPEG decode when one gives it,
    // else a finer decode when the current one is coarser than the zoom, then a resample. A
    // failed re-decode keeps the current decode and resamples it; the result says why, and no
    // message is due.
    ClipReadResult applyZoom(double zoom);

    // --- orientation ------------------------------------------------------------------------
    std::int32_t mirrorX() const { return m_mirrorX; }
    std::int32_t mirrorY() const { return m_mirrorY; }
    std::int32_t quarterTurn() const { return m_quarterTurn; }
    // Each turns the view and every outline with it; none is an undo step.
    ClipEditorOutcome mirror();
    ClipEditorOutcome flip();
    ClipEditorOutcome turnClockwise();
    ClipEditorOutcome turnCounterClockwise();

    // --- the view ---------------------------------------------------------------------------
    // The picture as shown: decoded, resampled to the zoom, oriented; at least a pixel a side
    // once a picture is read. The view takes this size and scrolls over it.
    QSize shownSize() const { return m_shownSize; }
    // Draws the part `area` (view pixels) of the shown picture onto a painter whose origin is
    // the shown picture's top-left pixel.
    void paintPicture(QPainter& painter, const QRect& area) const;
    // That part as an image (white where it lies beyond the picture), without and with the overlay.
    QImage pictureImage(const QRect& area) const;
    QImage viewImage(const QRect& area) const;
    static ClipViewLayout layoutView(QSize panelSize, QSize viewSize, int verticalBarWidth,
                                     int horizontalBarHeight);
    // Outlines (red and yellow dots), the rubber band and the selected outline's handles, in view
    // pixels, onto a painter whose origin is the shown picture's top-left pixel.
    void paintOverlay(QPainter& painter) const;

    // --- tools and pointer ------------------------------------------------------------------
    ClipEditorState state() const { return m_state; }
    ClipTool tool() const;
    ClipInsertMode insertMode() const { return m_insertMode; }
    // The Insert list of the options panel: Entire image chooses the pointer tool (insertMode
    // keeps its value), Clips and Round clips the outline tools.
    ClipEditorOutcome chooseInsertListEntry(ClipInsertMode entry);
    ClipEditorOutcome chooseTool(ClipTool tool);
    bool holdTimerRunning() const { return m_holdTimerRunning; }
    bool eraseButtonVisible() const { return m_eraseButtonVisible; }

    ClipEditorOutcome press(QPoint viewPoint);
    ClipEditorOutcome move(QPoint viewPoint);
    ClipEditorOutcome release(QPoint viewPoint);
    // The 200 ms press-and-hold timer ran out (the widget owns the timer; it starts it when
    // holdTimerRunning() turns true and stops it when it turns false).
    ClipEditorOutcome holdTimerFired();
    Qt::CursorShape cursorAt(QPoint viewPoint) const;
    // Esc and Delete; true when the key was one of them. The host swallows every key-down anyway.
    bool keyPress(int qtKey, ClipEditorOutcome* outcome = nullptr);

    // --- outlines and their history ---------------------------------------------------------
    ClipEditorOutcome erase();
    ClipEditorOutcome undo();
    ClipEditorOutcome redo();
    bool canUndo() const;
    bool canRedo() const;
    // The redraw button: shows the view again.
    ClipEditorOutcome redraw();
    // The "here" link of hint page 1076: the pointer tool with the last outline selected.
    ClipEditorOutcome selectLastOutline();
    ClipSummary summary() const;
    const document::itemList_t& outlines() const { return m_outlines; }
    // The selected outline, or null.
    const document::itemRec_t* selectedOutline() const;

    // Points between view and picture pixels at the current zoom.
    QPoint toPicture(QPoint viewPoint) const;
    QPoint toView(QPoint picturePoint) const;

private:
    explicit ClipEditor(ClipEditorMode mode);

    ClipReadResult decodeAt(int decodeScale);       // from m_pictureBytes; keeps the old on failure
    // m_source from m_decoded at m_zoom, then show(): resampled and held whole when that costs
    // no more than the decoded picture or the view's limit, else left null for paintPicture(),
    // which then draws the visible part from the oriented decoded picture. An SVG is drawn at
    // the zoom instead of resampled, and its visible part from its vectors.
    void showAtZoom();
    void show();                                    // the orientation, at the same zoom
    QTransform svgZoom() const;                     // an SVG's pixels to those of the zoomed picture
    QSize orientedSize() const;                     // the shown picture's size in picture pixels
    document::itemRec_t* makeOutline(QPoint first, QPoint second, bool round);
    void returnToPointer();
    void clearSelection();
    ClipEditorOutcome historyStep(document::HistoryResult (*step)(document::itemList_t&));
    template <typename Map> ClipEditorOutcome orient(Map map);
    void updateDrag(QPoint viewPoint);
    document::itemRec_t* pickOutline(QPoint viewPoint) const;
    int handleAt(QPoint viewPoint) const;

    ClipEditorMode m_mode = ClipEditorMode::NewPicture;
    QString m_pictureFile;
    std::int32_t m_pictureType = 0;
    QByteArray m_pictureBytes;
    std::int32_t m_pictureKey = 0;
    QImage m_decoded;                    // as decoded, not oriented; null for an SVG
    // An SVG is never decoded into pixels: it is drawn from its vectors at the zoom.
    std::shared_ptr<const render::picture::SvgPicture> m_svg;
    QSize m_decodedSize;                 // the decoded picture's size, or the SVG's natural size
    QSize m_zoomedSize;                  // the decoded picture's size at the zoom, not oriented
    QImage m_source;                     // the decoded picture resampled to it, when held whole
    int m_decodeScale = 0;
    double m_zoom = 1.0;
    std::int32_t m_mirrorX = 1;
    std::int32_t m_mirrorY = 1;
    std::int32_t m_quarterTurn = 0;
    QSize m_shownSize;
    QImage m_shown;                      // the shown picture when it is held whole, else null
    QImage m_oriented;                   // else the decoded picture oriented, drawn scaled

    ClipEditorState m_state = ClipEditorState::Pointer;
    ClipInsertMode m_insertMode = ClipInsertMode::EntireImage;
    int m_clickCount = 0;                // `clipClickCount`
    QPoint m_anchor;                     // `clipAnchor`, view pixels
    QPoint m_pressPoint;
    std::optional<QPoint> m_rubberEnd;   // the rubber band's moving end, view pixels
    int m_grabbedHandle = 0;
    bool m_holdTimerRunning = false;
    bool m_eraseButtonVisible = false;
    document::itemList_t m_outlines;
};

// The outlines of the editor's list: rectangles by their corners, circles by centre and a point
// on them.
bool isClipOutline(const document::itemRec_t& r);
// A round outline's radius, rounded.
std::int32_t outlineRadius(const document::itemRec_t& r);

} // namespace quillmark::editing
