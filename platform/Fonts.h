#pragma once

#include <QFont>

namespace Fonts {

// Maps the template font "ＭＳ Ｐゴシック" (and its romanised name) to the installed IPA
// proportional Gothic, so Japanese text is drawn in a metric-compatible face. Call once after
// the application object exists, before any window is built.
void installSubstitutions();

// The font of a dialog template.
QFont templateFont(const QString& family, int points);

} // namespace Fonts
