#pragma once

#include <QString>

// The player's settings: $XDG_CONFIG_HOME/sinkwin/sinkwin.conf (~/.config/sinkwin/sinkwin.conf),
// an INI file as QSettings reads it. The game reads it whenever it needs a setting, so an edit
// counts from the next use on. Keys:
//   ranking_url  the ranking results are handed in to (its address, as a browser takes it)
//   name         the name results were last handed in under; the game writes it
namespace SinkwinConf {

QString path();

// The ranking's address, trimmed; empty when none is configured.
QString rankingUrl();
// The name remembered, trimmed; empty when none.
QString playerName();

// Remembers `name`: its line in the file is replaced, or added, and every other line (comments
// too) stays as it was. The file is replaced whole (write, then rename) and its folder made as
// needed. Returns an empty string on success, else one line saying what failed.
QString setPlayerName(const QString& name);

} // namespace SinkwinConf
