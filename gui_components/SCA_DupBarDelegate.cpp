/*
 * Puts a gauge into a view's cell as its decoration. For each index painted, initStyleOption
 * fetches value and total through the ValueFunc, GetBar reduces them to a fill width and a text,
 * and DrawBar runs only when the cache has no picture for that pair. Const methods change the
 * cache without a lock, so all calls belong on the GUI thread, as QPixmap itself does.
 */
#include "SCA_DupBarDelegate.h"

#include "SCA_Format.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Enough for the rows of a few screens.
constexpr int kCachedBars = 512;

} // namespace

SCA_DupBarDelegate::SCA_DupBarDelegate(QObject* parent, TextKind kind, ValueFunc values)
    : QStyledItemDelegate(parent), m_kind(kind), m_values(std::move(values)), m_cache(kCachedBars)
{
}

int SCA_DupBarDelegate::FillWidth(SCA_UINT64 value, SCA_UINT64 total)
{
    if (value == 0 || total == 0)
        return 0;
    // A quarter gives 0.25 * 118 = 29.5, cut to 29; 1 out of 1000 gives 0, an empty gauge.
    return static_cast<int>(static_cast<double>(value) / static_cast<double>(total) * 118.0);
}

QString SCA_DupBarDelegate::BarText(SCA_UINT64 value, SCA_UINT64 total) const
{
    char text[260];
    if (m_kind == SizeText) {
        SCA_FormatSize(value, text, sizeof(text));
    } else {
        double percent = value && total ? static_cast<double>(value) / static_cast<double>(total) * 100.0 : 0.0;
        SCA_FormatPercent(percent, text, sizeof(text));
    }
    return QString::fromUtf8(text);
}

QPixmap SCA_DupBarDelegate::DrawBar(int fillWidth, const QString& text)
{
    QPixmap pixmap(BAR_WIDTH, BAR_HEIGHT);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QLinearGradient fill(0, 0, 0, 12);
    fill.setColorAt(0, QColor("#E0F0FF"));
    fill.setColorAt(0.6, QColor("#B0D0F0"));
    fill.setColorAt(1.0, QColor("#E0F0FF"));
    QLinearGradient frame(0, 0, 0, 12);
    frame.setColorAt(0, QColor("#F0F8FF"));
    frame.setColorAt(0.3, QColor("#FDFEFF"));
    frame.setColorAt(0.7, QColor("#FDFEFF"));
    frame.setColorAt(1.0, QColor("#F0F8FF"));
    painter.setBrush(frame);
    painter.setPen(QColor("#80A0C0"));
    // Both corners are included and the pen adds a pixel, so the frame covers the full 120 x 14
    // picture.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(118, 12)));
    if (fillWidth >= 1)
        painter.fillRect(QRect(QPoint(1, 1), QPoint(fillWidth, 12)), fill);
    painter.setPen(QColor("#204060"));
    int width = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(60 - width / 2, 11, text);
    return pixmap;
}

QPixmap SCA_DupBarDelegate::GetBar(SCA_UINT64 value, SCA_UINT64 total) const
{
    int fillWidth = FillWidth(value, total);
    QString text = BarText(value, total);
    // The text alone would not do: equal sizes out of different totals need different fills.
    QString key = QString::number(fillWidth) + QLatin1Char('|') + text;
    if (QPixmap* cached = m_cache.object(key))
        return *cached;
    QPixmap bar = DrawBar(fillWidth, text);
    // The cache owns this copy and may delete it at a later insert, so callers get pixmaps by
    // value.
    m_cache.insert(key, new QPixmap(bar));
    return bar;
}

QPixmap SCA_DupBarDelegate::GetBar(const QModelIndex& index) const
{
    SCA_UINT64 value = 0;
    SCA_UINT64 total = 0;
    if (!m_values || !m_values(index, &value, &total))
        return QPixmap();
    return GetBar(value, total);
}

void SCA_DupBarDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    QPixmap bar = GetBar(index);
    if (bar.isNull())
        return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon(bar);
    option->decorationSize = bar.size();
}
