#pragma once

#include "shell/HostCodes.h"

#include <QString>

#include <optional>

namespace quillmark::app {

// What a host window shows for a code: which host, its caption, its two button captions, and
// the panel class, whose placement the host remembers.
struct HostCode
{
    shell::HostId host = shell::HostId::X;
    QString caption;
    QString actionButton;
    QString cancelButton;             // empty: "Cancel"
    QString panelClass;
};

// `text` is the design title or file name that some captions carry. Nothing for an unknown code.
std::optional<HostCode> hostCode(int code, const QString& text);

} // namespace quillmark::app
