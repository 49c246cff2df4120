/*
 * Shows the food list and the icon palette to Qt's views straight out of the shared food list
 * state, converting text between code page 932 and QString on the way. Pictures are built when a
 * view first asks for them and then cached by image index, so the caches must be emptied whenever
 * the image lists change. Edits made in a view arrive through setData(), which writes the state
 * and signals the change itself. Changes made to the state from elsewhere have to be wrapped in or
 * followed by one of the notifying methods, or the views go on showing old rows.
 */
#include "FoodModels.h"

#include <QDataStream>
#include <QIODevice>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

#include "AppServices.h"
#include "Cp932Limit.h"
#include "Pixmaps.h"

namespace kivak::ui {

namespace {

constexpr int kStoredTextLimit = 255; // bytes of code page 932

// An index outside the list, such as -1 for no image, gives a null pixmap.
QPixmap pixmapOf(const ImageList& list, int index) {
    if (index < 0 || size_t(index) >= list.images.size()) return {};
    return QPixmap::fromImage(toQImage(list.images[size_t(index)]));
}

} // namespace

// ---- foods

FoodTableModel::FoodTableModel(FoodListState& state, QObject* parent) : StateModel(state, parent) {}

// Rows have no children. Without the check on the parent, a tree view would find the whole list
// again beneath each food.
int FoodTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(state_.listView1.items.size());
}

int FoodTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(state_.listView1.columns.size());
}

QVariant FoodTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= state_.listView1.items.size()) return {};
    const ListItem& food = state_.listView1.items[size_t(index.row())];
    const size_t column = size_t(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0) return fromCp932(food.caption);
        // Column 0 is the caption, so column 2 reads subItems[1]. A food with fewer sub-items than
        // the list has columns shows empty cells.
        if (column - 1 < food.subItems.size()) return fromCp932(food.subItems[column - 1]);
        return QString();
    case Qt::DecorationRole:
        if (column == 0) return decoration(food);
        return {};
    default:
        return {};
    }
}

bool FoodTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 ||
        size_t(index.row()) >= state_.listView1.items.size())
        return false;
    state_.listView1.items[size_t(index.row())].caption = toCp932(value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant FoodTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= state_.listView1.columns.size()) return {};
    if (role == Qt::DisplayRole) return fromCp932(state_.listView1.columns[size_t(section)].caption);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FoodTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) result |= Qt::ItemIsEditable;
    return result;
}

QPixmap FoodTableModel::decoration(const ListItem& food) const {
    const ImageList& icons = state_.imageList3;
    // Indexes out of range become -1, which keeps the reads below within bounds and lets such
    // foods share one picture.
    const int icon = food.imageIndex >= 0 && size_t(food.imageIndex) < icons.images.size() ? food.imageIndex : -1;
    const int status = food.stateIndex >= 0 && food.stateIndex < kStatusBallCount ? food.stateIndex : -1;
    // The icon sits above the low eight bits and status + 1 within them, so that "no ball" is 0:
    // icon 3 with ball 1 gives 3 * 256 + 2 = 770, and neither gives -256. This needs
    // kStatusBallCount to stay below 256.
    const qint64 key = (qint64(icon) << 8) | qint64(status + 1);
    if (auto found = decorations_.constFind(key); found != decorations_.constEnd()) return *found;

    QPixmap composed(decorationSize());
    composed.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is shared with the cache.
        QPainter painter(&composed);
        if (status >= 0) painter.drawPixmap(0, 0, statusBall(status));
        if (icon >= 0) painter.drawImage(QRect(16, 0, 16, 16), toQImage(icons.images[size_t(icon)]));
    }
    decorations_.insert(key, composed);
    return composed;
}

// The sort may only permute the foods, neither adding nor dropping any, and must not look at their
// data words, which hold old row numbers while it runs. If A, B, C become C, A, B, the words then
// read 2, 0, 1, so newRowOf is 1, 2, 0 and a selection on C moves from row 2 to row 0.
void FoodTableModel::rearrange(const std::function<void(std::vector<ListItem>&)>& sort) {
    std::vector<ListItem>& foods = state_.listView1.items;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The data word rides along as each food's old row, so that the selection can follow; it is put back after.
    std::vector<uint32_t> dataWords(foods.size());
    for (size_t row = 0; row < foods.size(); ++row) {
        dataWords[row] = foods[row].data;
        foods[row].data = uint32_t(row);
    }
    std::vector<int> newRowOf(foods.size());
    auto restore = [&] {
        for (size_t row = 0; row < foods.size(); ++row) {
            const uint32_t oldRow = foods[row].data;
            newRowOf[oldRow] = int(row);
            foods[row].data = dataWords[oldRow];
        }
    };
    try {
        sort(foods);
    } catch (...) {
        // The views have already been told that a layout change is coming, so the data words go
        // back and the closing signal is sent before the exception travels on.
        restore();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        throw;
    }
    restore();
    // These indexes still carry the old rows, as Qt leaves them alone until
    // changePersistentIndexList() is called.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRowOf[size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FoodTableModel::rowsChanged(int first, int last) {
    // The range is inclusive, so an empty list arrives from allRowsChanged() as 0 to -1 and stops
    // here.
    if (first > last || columnCount() == 0) return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void FoodTableModel::allRowsChanged() {
    rowsChanged(0, rowCount() - 1);
}

void FoodTableModel::iconsChanged() {
    // The cache goes first, since a view may ask for the pictures again as soon as it hears the
    // signal.
    decorations_.clear();
    allRowsChanged();
}

// ---- palette

PaletteModel::PaletteModel(FoodListState& state, QObject* parent) : StateModel(state, parent) {}

int PaletteModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(state_.listView2.items.size());
}

QVariant PaletteModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= state_.listView2.items.size()) return {};
    const ListItem& icon = state_.listView2.items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return fromCp932(icon.caption);
    case Qt::DecorationRole: {
        // The null pixmap of a bad index is cached too, so images added later show up only after
        // forgetPictures().
        if (auto found = icons_.constFind(icon.imageIndex); found != icons_.constEnd()) return *found;
        QPixmap pixmap = pixmapOf(state_.imageList2, icon.imageIndex);
        icons_.insert(icon.imageIndex, pixmap);
        return pixmap;
    }
    default:
        return {};
    }
}

bool PaletteModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || size_t(index.row()) >= state_.listView2.items.size()) return false;
    state_.listView2.items[size_t(index.row())].caption = toCp932(value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags PaletteModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList PaletteModel::mimeTypes() const {
    return {kPaletteIconsMimeType};
}

QMimeData* PaletteModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray rows;
    QDataStream stream(&rows, QIODevice::WriteOnly);
    // Each row is written as four bytes, high byte first, with no count in front: rows 2 and 5
    // make eight bytes. A reader has to go on to the end of the data.
    for (const QModelIndex& index : indexes)
        if (index.isValid()) stream << qint32(index.row());
    auto* mime = new QMimeData;
    mime->setData(kPaletteIconsMimeType, rows);
    return mime;
}

Qt::DropActions PaletteModel::supportedDragActions() const {
    // With copying as the only action, Qt's view does not remove the dragged rows from the palette
    // afterwards.
    return Qt::CopyAction;
}

// ---- in-place editing

QWidget* CaptionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The limit is set on the editor because setData() does no length check of its own. The cast
    // leaves editors of other kinds as they are.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) limitToCp932Bytes(line, kStoredTextLimit);
    return editor;
}

} // namespace kivak::ui
