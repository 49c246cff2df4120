#include "ui/widgets/food_views.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "core/model/foods.h"
#include "ui/models/food_models.h"
#include "ui/widgets/cp932_limit.h"

namespace kivak::ui {

namespace {

// What the style would show of a selected picture, for the parts that follow the selected look.
QPixmap selectedLook(const QPixmap& picture, const QStyleOptionViewItem& option) {
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->generatedIconPixmap(QIcon::Selected, picture, &option);
}

} // namespace

// ---- in-place editing

QWidget* CaptionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) limitToCp932Bytes(line, qsizetype(foods::kMaxTextBytes));
    return editor;
}

void FoodNameDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    CaptionDelegate::initStyleOption(option, index);
    if (index.column() != foods::NameColumn || !(option->features & QStyleOptionViewItem::HasDecoration)) return;
    const QPixmap picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    if (picture.isNull()) return;
    // The row picture is the ball (left 16 pixels) and the icon (right 16); the gap goes after the icon.
    const QSize size = FoodTableModel::decorationSize() + QSize(kNameGap, 0);
    QPixmap normal(size);
    normal.fill(Qt::transparent);
    QPixmap selected = normal;
    {
        QPainter painter(&normal);
        painter.drawPixmap(0, 0, picture);
    }
    {
        QPainter painter(&selected);
        painter.drawPixmap(0, 0, picture.copy(0, 0, 16, 16));
        painter.drawPixmap(16, 0, selectedLook(picture.copy(16, 0, 16, 16), *option));
    }
    // A picture given for the selected mode is drawn as it is, untinted by the style.
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(selected, QIcon::Selected);
    option->icon = icon;
    option->decorationSize = size;
}

void PaletteIconDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    CaptionDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected) || !(option->features & QStyleOptionViewItem::HasDecoration)) return;
    const QPixmap picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    if (picture.isNull()) return;
    // Half the highlight colour over the picture's own pixels; its transparent ones stay transparent.
    QImage blended = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&blended);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = option->palette.color(QPalette::Highlight);
        highlight.setAlpha(128);
        painter.fillRect(blended.rect(), highlight);
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(blended), QIcon::Selected);
    icon.addPixmap(picture, QIcon::Normal);
    option->icon = icon;
}

// ---- selecting and editing as a list view does

int selectedRowsUpToTwo(const QItemSelectionModel* selection) {
    if (!selection) return 0;
    int first = -1;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (first < 0)
                first = row;
            else if (row != first)
                return 2;
        }
    return first < 0 ? 0 : 1;
}

bool FoodTreeView::onCaption(const QModelIndex& index, const QPoint& point) const {
    return index.column() == foods::NameColumn &&
           point.x() >= visualRect(index).left() + FoodTableModel::decorationSize().width();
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
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace kivak::ui
