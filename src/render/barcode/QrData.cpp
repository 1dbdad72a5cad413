/*
 * Composes the text that phone QR readers expect: a vCard 3.0 contact, a web address given a
 * default scheme, and a Wi-Fi network record. Each builder runs user values through the escaping
 * helper for its format before placing them between that format's separators, so a comma or
 * semicolon in a value cannot end a field early. contactCardData also passes its web address
 * through webAddressData.
 */
#include "render/barcode/QrData.h"

#include <QStringList>

namespace quillmark::render::barcode {

namespace {

// vCard text values escape backslash, comma, semicolon and line breaks.
QString vcardText(QString s)
{
    // Backslashes are escaped first; done later, the backslashes added before commas and
    // semicolons would be doubled.
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u',', QStringLiteral("\\,"));
    s.replace(u';', QStringLiteral("\\;"));
    // The CRLF pair is replaced before lone LFs, so "a\r\nb" becomes "a\nb" escaped once instead
    // of leaving a stray CR.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

// Wi-Fi fields escape backslash, semicolon, comma, colon and double quote.
QString wifiText(QString s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'\\' || c == u';' || c == u',' || c == u':' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

QString contactCardData(const ContactCard& card)
{
    QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0")};
    const QString name = card.name.simplified();
    // simplified() has collapsed runs of spaces, so the last space splits cleanly: "Ann Marie
    // Smith" gives family "Smith" and given "Ann Marie"; a single word is all family name.
    const qsizetype space = name.lastIndexOf(u' ');
    const QString family = space < 0 ? name : name.mid(space + 1);
    const QString given = space < 0 ? QString() : name.left(space);
    lines << QStringLiteral("N:%1;%2;;;").arg(vcardText(family), vcardText(given));
    lines << QStringLiteral("FN:%1").arg(vcardText(name));
    const auto add = [&lines](const char* field, const QString& value) {
        // Fields that are blank after trimming are left out, and kept ones are written trimmed.
        if (!value.trimmed().isEmpty())
            lines << QString::fromLatin1(field) + vcardText(value.trimmed());
    };
    add("TITLE:", card.title);
    add("ORG:", card.organisation);
    add("TEL;TYPE=WORK,VOICE:", card.phone);
    add("EMAIL;TYPE=INTERNET:", card.email);
    if (!card.webAddress.trimmed().isEmpty())
        lines << QStringLiteral("URL:") + vcardText(webAddressData(card.webAddress));
    lines << QStringLiteral("END:VCARD");
    return lines.join(QStringLiteral("\r\n"));
}

QString webAddressData(const QString& address)
{
    const QString a = address.trimmed();
    // Empty input, anything with "://", and a case-insensitive "mailto:" prefix pass through
    // unchanged.
    if (a.isEmpty() || a.contains(QStringLiteral("://")) || a.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return a;
    return QStringLiteral("https://") + a;
}

QString wifiData(const WifiNetwork& n)
{
    // An empty password forces "nopass" whatever security says, and the P: field is then left out.
    const QString security = n.password.isEmpty() ? QStringLiteral("nopass") : n.security;
    QString data = QStringLiteral("WIFI:T:%1;S:%2;").arg(security, wifiText(n.name));
    if (!n.password.isEmpty())
        data += QStringLiteral("P:%1;").arg(wifiText(n.password));
    if (n.hidden)
        data += QStringLiteral("H:true;");
    // The extra semicolon ends the record: name "Home" with password "a;b" gives
    // "WIFI:T:WPA;S:Home;P:a\;b;;".
    return data + u';';
}

} // namespace quillmark::render::barcode
