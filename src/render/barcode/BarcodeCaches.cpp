/*
 * Keeps one entry per record id, holding the last encoding with the colour-free options and data
 * it came from, and the last picture drawn from it with that picture's key. encoding rebuilds an
 * entry whole when either input differs, which also drops its picture. storePicture only attaches
 * to an existing entry, so encoding must run first.
 */
#include "render/barcode/BarcodeCaches.h"

#include <utility>

namespace quillmark::render::barcode {

namespace {

// Colours are zeroed only in the comparison copy, so a colour change reuses the kept encoding.
document::BarcodeOptions withoutColours(document::BarcodeOptions o)
{
    o.foreground = 0;
    o.background = 0;
    return o;
}

} // namespace

const BarcodeEncoding& BarcodeCaches::encoding(std::int32_t recordId, const document::BarcodeOptions& options,
                                               const QString& data)
{
    const document::BarcodeOptions key = withoutColours(options);
    Entry& e = m_byRecord[recordId];
    if (e.made && e.options == key && e.data == data)
        return e.encoding;
    // Resetting the whole entry discards the old picture along with the old encoding.
    e = Entry{};
    e.made = true;
    e.options = key;
    e.data = data;
    e.encoding = encodeBarcode(options, data);
    ++m_encodingsMade;
    return e.encoding;
}

const QImage* BarcodeCaches::picture(std::int32_t recordId, const BarcodePictureKey& key) const
{
    const auto at = m_byRecord.find(recordId);
    if (at == m_byRecord.end() || at->second.picture.isNull() || !(at->second.pictureKey == key))
        return nullptr;
    return &at->second.picture;
}

void BarcodeCaches::storePicture(std::int32_t recordId, const BarcodePictureKey& key, QImage picture)
{
    const auto at = m_byRecord.find(recordId);
    if (at == m_byRecord.end())
        return;   // a picture goes with the encoding it was drawn from
    at->second.pictureKey = key;
    at->second.picture = std::move(picture);
}

void BarcodeCaches::discard(std::int32_t recordId) { m_byRecord.erase(recordId); }

void BarcodeCaches::clear() { m_byRecord.clear(); }

} // namespace quillmark::render::barcode
