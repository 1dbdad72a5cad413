#pragma once

#include <QString>

namespace quillmark::render::barcode {

// What a QR code on a card usually carries, composed as phones read it.

// A contact card (vCard 3.0). Empty fields are left out.
struct ContactCard
{
    QString name;            // "Ann Smith": the family name is the last word
    QString title;
    QString organisation;
    QString phone;
    QString email;
    QString webAddress;
};
QString contactCardData(const ContactCard& card);

// A web address; one without a scheme gets "https://".
QString webAddressData(const QString& address);

// A Wi-Fi network: "WPA", "WEP" or "nopass" (an empty password means nopass).
struct WifiNetwork
{
    QString name;
    QString password;
    QString security = QStringLiteral("WPA");
    bool hidden = false;
};
QString wifiData(const WifiNetwork& network);

} // namespace quillmark::render::barcode
