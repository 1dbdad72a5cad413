/*
 * Turns a design's records into JSON text and builds records back from that text. dumpDesign
 * writes each record by hand, in a fixed key order: its block as hex, its text, its points, its
 * gridlines and its picture bytes. The back side's records follow under "backSide". buildDesign
 * parses the text and builds the front records, and any back side, into lists of their own,
 * checking each record as it goes. It hands them to the target only when every record has been
 * built, so on any error the target keeps its records.
 */
#include "document/DesignJson.h"

#include "document/BarcodeRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace quillmark::document {

namespace {

QJsonValue textValue(const itemRec_t& r)
{
    // An empty text is written as null, and buildRecord leaves a null text unset.
    if (r.wideText.empty())
        return QJsonValue::Null;
    const std::u16string& t = r.wideText;
    // The length is counted in UTF-16 units, as wideText stores them.
    return QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size()));
}

// Integers written straight into the text, as a JSON array: a QJsonArray per point cost a few
// hundred bytes of memory for each 56 bytes of the file.
template <class Numbers>
void appendNumbers(QByteArray& out, const Numbers& numbers)
{
    // For {3, -1} this appends "[3,-1]"; an empty range appends "[]".
    out += '[';
    bool first = true;
    for (const std::int32_t n : numbers) {
        if (!first)
            out += ',';
        out += QByteArray::number(n);
        first = false;
    }
    out += ']';
}

// Deleted gridlines are dropped, so three lines with one deleted give two positions.
std::vector<std::int32_t> livePositions(const std::vector<gridline_t>& gridlines)
{
    std::vector<std::int32_t> positions;
    for (const gridline_t& g : gridlines)
        if (!g.deleted)
            positions.push_back(g.position);
    return positions;
}

} // namespace

namespace {

// Written by hand, record by record, keys in a fixed order: a QJsonDocument of a large design
// costs several times the file in memory, and sorts the keys.
void dumpRecords(const itemList_t& design, QByteArray& out)
{
    out += "[";
    bool firstRecord = true;
    // QJsonDocument holds only arrays or objects, so the value is wrapped in an array and the
    // brackets are cut off again: null becomes "[null]" and then "null". This also gives strings
    // JSON's own escaping.
    auto json = [](const QJsonValue& v) {
        const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    };
    for (const itemRec_t& r : design) {
        out += firstRecord ? "{" : ",{";
        firstRecord = false;
        out += "\"recordClass\":" + QByteArray::number(r.item.recordClass);
        out += ",\"kind\":" + QByteArray::number(r.item.kind);
        // Two hex digits per byte, which is the exact length buildRecord demands.
        out += ",\"block\":\"" + QByteArray(reinterpret_cast<const char*>(r.block), kBlockSize).toHex() + '"';
        out += ",\"text\":" + json(textValue(r));
        if (kind::isPointDefined(r.item.kind)) {
            out += ",\"points\":[";
            for (const pointRec_t& p : r.points) {
                // Points are compared by address, so a comma goes before every point except the
                // first.
                if (&p != r.points.data())
                    out += ',';
                // The order of these 14 numbers is the order buildRecord reads back as at(0) to
                // at(13).
                appendNumbers(out, std::initializer_list<std::int32_t>{
                                       p.x, p.y, p.refX, p.refY, p.inX, p.inY, p.outX, p.outY, p.startInX,
                                       p.startInY, p.startOutX, p.startOutY, p.flags[0], p.flags[1]});
            }
            out += ']';
        }
        if (r.item.kind == kind::kGrid) {
            out += ",\"gridlines\":{\"vertical\":";
            appendNumbers(out, livePositions(r.gridlinesX));
            out += ",\"horizontal\":";
            appendNumbers(out, livePositions(r.gridlinesY));
            out += '}';
        }
        // The size and hash are for reading the dump; the base64 is what buildRecord uses.
        if (r.item.kind == kind::kPictureData && !r.pictureStream.isEmpty()) {
            const QByteArray& bytes = r.pictureStream;
            out += ",\"picture\":{\"size\":" + QByteArray::number(bytes.size()) + ",\"sha256\":\""
                   + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\"}";
            // The bytes themselves too, so that a dump builds back into the same file.
            out += ",\"pictureBase64\":\"" + bytes.toBase64() + '"';
        }
        out += '}';
    }
    out += "]";
}

} // namespace

QByteArray dumpDesign(const itemList_t& design)
{
    // Any side other than the front is dumped through liveCopy(design) instead.
    if (design.shownSide() != Side::Front)
        return dumpDesign(liveCopy(design));
    QByteArray out = "{\"records\":";
    dumpRecords(design, out);
    // The back's records, as the front's: a dump of a design without a back is as it was.
    if (const itemList_t* back = design.otherSide(); back && !back->empty()) {
        out += ",\"backSide\":{\"records\":";
        dumpRecords(*back, out);
        out += '}';
    }
    out += "}\n";
    return out;
}

namespace {

std::optional<QString> buildRecord(const QJsonObject& o, int index, itemList_t& design)
{
    const QString where = QStringLiteral("record %1: ").arg(index);
    // QByteArray::fromHex skips characters that are not hex digits, so a bad digit shows up as a
    // block that is too short even when the text has the right length.
    const QByteArray hex = o.value("block").toString().toLatin1();
    const QByteArray block = QByteArray::fromHex(hex);
    if (hex.size() != 2 * int(kBlockSize) || block.size() != int(kBlockSize))
        return where + QStringLiteral("\"block\" must be %1 hexadecimal digits").arg(2 * kBlockSize);
    // The record is appended before the rest is checked; on an error it is left in a list the
    // caller throws away.
    itemRec_t* r = design.appendBlank();
    r->assignBlock(reinterpret_cast<const std::uint8_t*>(block.constData()));

    const QJsonValue text = o.value("text");
    if (text.isString()) {
        const QString s = text.toString();
        setText(r, std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                       static_cast<std::size_t>(s.size())));
    } else if (!text.isNull() && !text.isUndefined()) {
        return where + QStringLiteral("\"text\" must be a string or null");
    }
    // The limit counts UTF-8 bytes, so a character outside ASCII takes up more than one of them.
    if (r->item.kind == kind::kBarcode && barcodeData(*r).toUtf8().size() > kMaxBarcodeDataBytes)
        return where + QStringLiteral("a barcode's data may hold at most %1 bytes of UTF-8").arg(kMaxBarcodeDataBytes);

    if (o.contains("points")) {
        const QJsonArray points = o.value("points").toArray();
        for (const QJsonValue& pv : points) {
            const QJsonArray a = pv.toArray();
            // Exactly 14 numbers are needed, matching the dump. Values that are not integers read
            // as 0.
            if (a.size() != 14)
                return where + QStringLiteral("each point needs 14 numbers");
            pointRec_t p;
            const auto at = [&a](int i) { return a.at(i).toInt(); };
            p.x = at(0), p.y = at(1), p.refX = at(2), p.refY = at(3);
            p.inX = at(4), p.inY = at(5), p.outX = at(6), p.outY = at(7);
            p.startInX = at(8), p.startInY = at(9), p.startOutX = at(10), p.startOutY = at(11);
            // Flags are cut to a byte, so 256 is read as 0.
            p.flags[0] = static_cast<std::uint8_t>(a.at(12).toInt());
            p.flags[1] = static_cast<std::uint8_t>(a.at(13).toInt());
            r->points.push_back(p);
        }
    }
    if (o.contains("gridlines")) {
        const QJsonObject g = o.value("gridlines").toObject();
        // Entries that are not numbers become gridlines at position 0.
        for (const QJsonValue& v : g.value("vertical").toArray())
            r->gridlinesX.push_back(verticalGridline(v.toInt()));
        for (const QJsonValue& v : g.value("horizontal").toArray())
            r->gridlinesY.push_back(horizontalGridline(v.toInt()));
    }
    if (o.contains("pictureBase64")) {
        // With AbortOnBase64DecodingErrors, any character outside base64 makes the decode fail
        // instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(o.value("pictureBase64").toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return where + QStringLiteral("\"pictureBase64\" is not valid base64");
        r->pictureStream = *decoded;
    } else if (r->item.kind == kind::kPictureData && o.contains("picture")) {
        return where + QStringLiteral("picture data needs its bytes as \"pictureBase64\"");
    }
    return std::nullopt;
}

} // namespace

namespace {

// The records of a "records" array into `built`; `side` names where they are in messages.
std::optional<QString> buildRecords(const QJsonValue& records, const QString& side, itemList_t& built)
{
    // `side` is empty for the front, so front messages carry no suffix.
    if (!records.isArray())
        return QStringLiteral("expected an object with a \"records\" array") + side;
    int index = 0;
    for (const QJsonValue& v : records.toArray()) {
        if (!v.isObject())
            return QStringLiteral("record %1%2: not an object").arg(index).arg(side);
        if (auto error = buildRecord(v.toObject(), index, built))
            return *error + side;
        ++index;
    }
    // This runs once, after every record has been appended.
    built.invalidateCaches();
    return std::nullopt;
}

} // namespace

std::optional<QString> buildDesign(const QByteArray& json, itemList_t& design)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // The error offset is a byte position in `json`.
    if (doc.isNull())
        return QStringLiteral("not valid JSON: %1 at offset %2")
            .arg(parseError.errorString())
            .arg(parseError.offset);
    itemList_t built;
    // A document whose top level is an array gives an empty object here, so it fails for lack of
    // "records".
    if (auto error = buildRecords(doc.object().value("records"), QString(), built))
        return error;
    const QJsonValue backSide = doc.object().value("backSide");
    // A back side that is absent or null means the design has none.
    if (!backSide.isUndefined() && !backSide.isNull()) {
        const QString where = QStringLiteral(" (of the back side)");
        itemList_t back;
        if (auto error = buildRecords(backSide.toObject().value("records"), where, back))
            return error;
        // A nested side is refused only after the back's own records have built.
        if (backSide.toObject().contains("backSide"))
            return QStringLiteral("a back side cannot hold another") + where;
        int index = 0;
        for (const itemRec_t& r : back) {
            // Each back record is checked with belongsToSide, and the message gives its index
            // within the back side.
            if (!belongsToSide(r))
                return QStringLiteral("record %1%2: only items and the pictures they show belong to a side")
                    .arg(index)
                    .arg(where);
            ++index;
        }
        // An empty back side creates no side, just as the dump leaves an empty back out.
        if (!back.empty())
            built.makeOtherSide().takeRecords(back);
    }
    // This is the only place the target changes; every error returns before it.
    design.takeRecords(built);
    return std::nullopt;
}

} // namespace quillmark::document
