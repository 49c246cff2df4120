/*
 * Tunes in-place editing and the drawing of a list. CaptionDelegate caps what a line editor
 * accepts, while ReportViewStyle changes two details of the style it wraps, the text margin and
 * the focus frame, and passes other requests through.
 */
#include "ui/models/food_views.h"

#include <QLineEdit>
#include <QPainter>

#include "ui/windows/cp932_limit.h"

namespace kivak::ui {

namespace {

// The limit counts bytes, not characters: 127 two-byte kanji already take 254 of them.
constexpr int kStoredTextLimit = 255; // bytes of code page 932

} // namespace

// ---- in-place editing

QWidget* CaptionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) limitToCp932Bytes(line, kStoredTextLimit);
    return editor;
}

// ---- the report list's look

int ReportViewStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // An item's text keeps this margin plus one pixel from each edge of its cell.
    if (metric == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ReportViewStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    const bool onSelection = option->state & State_Selected;
    painter->setPen(
        QPen(option->palette.color(onSelection ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen draws an outline one pixel wider and taller than its rectangle, so a 100x16
    // cell needs 99x15 to keep the frame inside.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace kivak::ui
