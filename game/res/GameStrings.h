#pragma once

#include <QString>

// The game's own strings.
namespace GameStrings {

// The application title (string 57344).
inline const QString kAppTitle = QStringLiteral("Sinkwin");
// The program's title with a little face: the icon's tooltip.
inline const QString kTrayTip = QStringLiteral("シンクウィン (@o@)");
// The file version of the program.
inline constexpr char kFileVersion[] = "1.0.0.111";

} // namespace GameStrings
