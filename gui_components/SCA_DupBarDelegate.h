// The bar pictures of the results window's last columns: a framed gauge of
// a value's share of a total with a text centred on it. A row keeps no
// picture of its own (a 120 × 14 image per row would take hundreds of
// megabytes for a large report): the picture is drawn when the row is
// painted, from the row's record, and kept in a small cache where equal
// pictures share one.
#pragma once

#include "SCA_Types.h"

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

class SCA_DupBarDelegate : public QStyledItemDelegate {
public:
    static constexpr int BAR_WIDTH = 120;
    static constexpr int BAR_HEIGHT = 14;

    // The value and its total for the row of an index; false for a row
    // without a bar.
    using ValueFunc = std::function<bool(const QModelIndex& index, SCA_UINT64* value, SCA_UINT64* total)>;
    // Text on the bar: the value as a size, or the share as a percentage.
    enum TextKind { SizeText, PercentText };

    SCA_DupBarDelegate(QObject* parent, TextKind kind, ValueFunc values);

    // The picture of a value out of a total, cached.
    QPixmap GetBar(SCA_UINT64 value, SCA_UINT64 total) const;
    // The picture of the row of an index; a null pixmap when it has none.
    QPixmap GetBar(const QModelIndex& index) const;
    // Draws a bar: the frame, the fill of fillWidth pixels (none below 1)
    // and the text.
    static QPixmap DrawBar(int fillWidth, const QString& text);
    // The fill width of a share of the 118-pixel gauge, truncated.
    static int FillWidth(SCA_UINT64 value, SCA_UINT64 total);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString BarText(SCA_UINT64 value, SCA_UINT64 total) const;

    TextKind m_kind;
    ValueFunc m_values;
    mutable QCache<QString, QPixmap> m_cache;
};
