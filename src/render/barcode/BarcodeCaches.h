#pragma once

#include "document/BarcodeRecord.h"
#include "render/barcode/BarcodeEncoding.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace quillmark::render::barcode {

// The data a barcode encodes where it is drawn: its own, unless a merge gives each label its
// record's (the same barcode then encodes other data on every label).
using BarcodeDataResolver = std::function<QString(const document::itemRec_t& barcode)>;

// What the screen keeps of a barcode's picture besides its encoding: the pixels of its box as
// drawn for a size, a turn, colours and the fraction of a pixel its box starts at.
struct BarcodePictureKey
{
    QSize pixels;
    double scaleX = 0;
    double scaleY = 0;
    QPointF fraction;
    std::int32_t turns = 0;
    std::int32_t foreground = 0;
    std::int32_t background = 0;
    friend bool operator==(const BarcodePictureKey&, const BarcodePictureKey&) = default;
};

// The encoded barcodes of a design by record id, beside the clips' prepared bitmaps: they belong
// to whoever draws, not to the design, and a copy, a save or an undo carries none of them.
//
// Each encoding is kept with the options and the data it was made from, and each picture with
// its key: whoever forgets to discard an entry after an edit costs a fresh encoding, never a
// stale code. A new data or option encodes again; a new size, turn or colour draws the kept
// symbol again.
class BarcodeCaches
{
public:
    const BarcodeEncoding& encoding(std::int32_t recordId, const document::BarcodeOptions& options, const QString& data);
    const QImage* picture(std::int32_t recordId, const BarcodePictureKey& key) const;
    void storePicture(std::int32_t recordId, const BarcodePictureKey& key, QImage picture);
    void discard(std::int32_t recordId);
    void clear();
    std::size_t size() const { return m_byRecord.size(); }
    // Encodings made since the caches were created: what figures and tests count.
    std::uint64_t encodingsMade() const { return m_encodingsMade; }

private:
    struct Entry
    {
        bool made = false;
        document::BarcodeOptions options;   // colours aside: they change no encoding
        QString data;
        BarcodeEncoding encoding;
        BarcodePictureKey pictureKey;
        QImage picture;
    };
    std::unordered_map<std::int32_t, Entry> m_byRecord;
    std::uint64_t m_encodingsMade = 0;
};

} // namespace quillmark::render::barcode
