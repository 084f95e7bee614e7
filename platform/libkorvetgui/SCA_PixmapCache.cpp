/*
 * Answers image requests from a hash, loading on a miss and keeping null results too.
 */
#include "SCA_PixmapCache.h"

QPixmap SCA_PixmapCache::Get(const QString& name)
{
    auto it = m_pixmaps.constFind(name);
    if (it != m_pixmaps.constEnd())
        return it.value();
    QPixmap pixmap(name);
    m_pixmaps.insert(name, pixmap);
    return pixmap;
}
