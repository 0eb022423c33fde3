#pragma once

#include "platform/DialogTemplate.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// Writes pictures of windows into a folder, and an index.html that shows them all.
class GalleryWriter {
public:
    // Prepares the offscreen platform and the fonts; call before the application object exists.
    static void prepareEnvironment();

    explicit GalleryWriter(const QString& folder);

    // Saves `window` as <name>.png, drawn as it would be on the screen (active, if it can be).
    // Returns false (and says why on stderr) when nothing could be saved.
    bool shoot(QWidget* window, const QString& name, const QString& caption = {});
    // The icons that exist among `numbers`, each at 32 and at 16 pixels, on one picture.
    bool shootIcons(const std::vector<int>& numbers, const QString& name);
    // A template built by the template layer, as it is.
    bool shootTemplate(const tpl::Dialog& dialogTemplate, const QString& name);

    // Writes index.html; returns the number of failed pictures.
    int finish(const QString& title);

private:
    QDir m_dir;
    QStringList m_items;
    int m_failures = 0;
};
