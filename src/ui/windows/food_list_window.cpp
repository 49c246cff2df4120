#include "ui/windows/food_list_window.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "core/text/afterwards.h"
#include "ui/document/fridge_document.h"
#include "ui/models/food_models.h"
#include "ui/platform/app_services.h"
#include "ui/platform/blocked_input.h"
#include "ui/platform/icon_loader.h"
#include "ui/platform/look.h"
#include "ui/platform/pixmaps.h"
#include "ui/platform/screen_place.h"
#include "ui/platform/window_manager.h"
#include "ui/widgets/food_views.h"
#include "ui/windows/food_entry_dialog.h"
#include "ui/windows/icon_file_dialog.h"
#include "ui_food_list_window.h"

namespace kivak::ui {

namespace {

FoodListWindow::IconFileChooser& iconFileChooser() {
    static FoodListWindow::IconFileChooser chooser;
    return chooser;
}

QStringList chooseIconFiles(QWidget* parent) {
    if (iconFileChooser()) return iconFileChooser()(parent);
    IconFileDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

std::vector<size_t> selectedRowsOf(const QAbstractItemView* view) {
    std::vector<size_t> rows;
    if (!view->selectionModel()) return rows;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(size_t(row));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Holds a view's painting back while a change runs through many rows, as the list's updating is suspended.
class SuspendedUpdates {
public:
    explicit SuspendedUpdates(QWidget* widget) : widget_(widget), wasEnabled_(widget->updatesEnabled()) {
        widget_->setUpdatesEnabled(false);
    }
    ~SuspendedUpdates() { widget_->setUpdatesEnabled(wasEnabled_); }
    SuspendedUpdates(const SuspendedUpdates&) = delete;
    SuspendedUpdates& operator=(const SuspendedUpdates&) = delete;

private:
    QWidget* widget_;
    bool wasEnabled_;
};

} // namespace

FoodListWindow::FoodListWindow(FridgeDocument& document, QWidget* parent)
    : QDialog(parent), document_(document), ui_(std::make_unique<Ui::FoodListWindow>()) {
    buildWidgets();
    foodModel_ = new FoodTableModel(document_, this);
    paletteModel_ = new PaletteModel(document_, this);
    foodView_->setModel(foodModel_);
    paletteView_->setModel(paletteModel_);

    // Every change of the food list, not only of its selection, brings the toolbar up to date.
    connect(foodView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FoodListWindow::updateFoodButtons);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(foodModel_, signal, this, &FoodListWindow::updateFoodButtons);
    connect(foodModel_, &QAbstractItemModel::modelReset, this, &FoodListWindow::updateFoodButtons);
    connect(foodModel_, &QAbstractItemModel::layoutChanged, this, &FoodListWindow::updateFoodButtons);
    connect(paletteView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FoodListWindow::updateIconButtons);
    connect(paletteModel_, &QAbstractItemModel::rowsInserted, this, &FoodListWindow::updateIconButtons);
    connect(paletteModel_, &QAbstractItemModel::modelReset, this, &FoodListWindow::updateIconButtons);
    // A store read again brings its own column widths.
    connect(&document_, &FridgeDocument::foodsReplaced, this, &FoodListWindow::applyColumnWidths);
    connect(foodView_->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (laidOut_) document_.setColumnWidth(column, width);
    });
    // The two lists are watched already (see buildWidgets); where the splitter stands moves them both.
    splitter_->installEventFilter(this);

    buildFoodMenu();
    connect(&document_, &FridgeDocument::stepShown, this, &FoodListWindow::selectShown);
    connect(&document_.undoStack(), &QUndoStack::canUndoChanged, this, &FoodListWindow::updateHistoryActions);
    connect(&document_.undoStack(), &QUndoStack::canRedoChanged, this, &FoodListWindow::updateHistoryActions);
    updateHistoryActions();
    updateFoodButtons();
    updateIconButtons();
}

FoodListWindow::~FoodListWindow() {
    disconnect(&document_, nullptr, this, nullptr);
}

void FoodListWindow::buildWidgets() {
    ui_->setupUi(this);
    addButton_ = ui_->AddBtn;
    deleteButton_ = ui_->DelBtn;
    editButton_ = ui_->EditBtn;
    addIconButton_ = ui_->AddIconBtn;
    deleteIconButton_ = ui_->DelIconBtn;
    splitter_ = ui_->Splitter1;
    foodView_ = ui_->ListView1;
    paletteView_ = ui_->ListView2;

    setWindowFlags(Qt::Dialog);
    offerOnlyClose(this);
    // Its entry dialog or a box, minimised, comes back at a click on the list.
    onInputWhileBlocked(this, {}, [this] { bringToFront(this); });
    setFont(japaneseUiFont());
    resize(578, 278);

    addButton_->setIcon(toolbarGlyph(ToolbarGlyph::AddBtn));
    deleteButton_->setIcon(toolbarGlyph(ToolbarGlyph::DelBtn));
    editButton_->setIcon(toolbarGlyph(ToolbarGlyph::EditBtn));
    addIconButton_->setIcon(toolbarGlyph(ToolbarGlyph::AddIconBtn));
    deleteIconButton_->setIcon(toolbarGlyph(ToolbarGlyph::DelIconBtn));
    // The buttons show only pictures; their hints are what a screen reader says.
    // They come after the palette in the tab order (see the layout); a click still leaves the focus where it was.
    for (QToolButton* button : {addButton_, deleteButton_, editButton_, addIconButton_, deleteIconButton_}) {
        button->setAccessibleName(button->toolTip());
        button->installEventFilter(this);
    }
    // The style draws no focus on a flat button: a dotted frame shows where the keyboard is, as on a desktop's.
    ui_->Panel1->setStyleSheet(QStringLiteral("QToolButton:focus { border: 1px dotted palette(window-text); }"));
    // The keyboard starts in the food list, first in the tab order, not in the toolbar made before it.
    foodView_->setFocus();
    foodView_->setAccessibleName(QStringLiteral("食品"));
    paletteView_->setAccessibleName(QStringLiteral("ｱｲｺﾝ"));
    paletteView_->setAccessibleDescription(QStringLiteral("食品リストへﾄﾞﾗｯｸﾞすると､その名前の食品を追加します"));

    // The food list keeps its width when the window is resized; the palette takes the rest.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);

    QHeaderView* header = foodView_->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The layout's static arrangement of the palette switches dragging off again as a side effect (Qt ties
    // dragging to items that can be moved), so the palette's icons are made draggable once more here; they
    // still cannot be moved about inside the palette, which is no drop target.
    paletteView_->setDragEnabled(true);
    paletteView_->viewport()->setAcceptDrops(false);

    auto* reportStyle = new ReportViewStyle;
    reportStyle->setParent(foodView_);
    foodView_->setStyle(reportStyle);
    foodView_->setItemDelegate(new FoodNameDelegate(foodView_));
    paletteView_->setItemDelegate(new PaletteIconDelegate(paletteView_));
    foodView_->installEventFilter(this);
    paletteView_->installEventFilter(this);
    ui_->ListView1->onDoubleClick = [this] { foodViewDoubleClicked(); };
    ui_->ListView2->onDoubleClick = [this] { paletteDoubleClicked(); };

    connect(addButton_, &QToolButton::clicked, this, &FoodListWindow::addFood);
    connect(deleteButton_, &QToolButton::clicked, this, &FoodListWindow::deleteSelectedFoods);
    connect(editButton_, &QToolButton::clicked, this, &FoodListWindow::editSelectedFood);
    connect(addIconButton_, &QToolButton::clicked, this, &FoodListWindow::addIcons);
    connect(deleteIconButton_, &QToolButton::clicked, this, &FoodListWindow::deleteSelectedIcons);
    connect(header, &QHeaderView::sectionClicked, this, &FoodListWindow::sortByColumn);
}

// ---- the window's life

void FoodListWindow::applyColumnWidths() {
    // Sizing the header's sections makes it measure its captions, which loads the font database: several
    // megabytes that a fridge whose food list is never opened has no need of. So the widths wait for the
    // first showing and stand in the document until then.
    if (!laidOut_) return;
    QHeaderView* header = foodView_->header();
    const std::vector<ListColumn>& columns = document_.layout().foods.columns;
    for (size_t i = 0; i < columns.size() && int(i) < header->count(); ++i)
        header->resizeSection(int(i), std::max(0, columns[i].width));
}

void FoodListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (laidOut_) return;
    // The splitter has its real width only now; until then the stored width stands in the document.
    laidOut_ = true;
    applyColumnWidths();
    const int foodWidth = std::max(0, document_.layout().foods.width);
    const int rest = splitter_->width() - splitter_->handleWidth() - foodWidth;
    splitter_->setSizes({foodWidth, std::max(0, rest)});
    handOverBounds();
}

void FoodListWindow::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    // Whatever has the focus, unless an in-place editor takes the keys for its own text.
    const QKeyCombination key = event->keyCombination();
    if (!editingInPlace()) {
        if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_Z)) {
            undo();
            return;
        }
        if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            redo();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

int FoodListWindow::showModal() {
    guarded([this] { document_.recomputeStatuses(); });
    if (!placed_) {
        // The size and place the user left it at in an earlier run, kept whole on the screens as they are now.
        placed_ = true;
        const ListWindowGeometry& saved = document_.listWindow();
        if (saved.size) resize(saved.size->boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
        if (saved.place) move(nearestWholePlaceOnScreens(QRect(*saved.place, size())));
    }
    return exec();
}

void FoodListWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    handOverWindow();
}

void FoodListWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    handOverWindow();
}

void FoodListWindow::handOverWindow() {
    // Only what the window really was on the screen; the window manager decides where it first goes.
    if (!laidOut_ || !isVisible()) return;
    document_.setListWindow({size(), pos()});
}

void FoodListWindow::handOverBounds() {
    if (!laidOut_) return;
    auto boundsOf = [this](const QWidget* view) { return QRect(view->mapTo(this, QPoint(0, 0)), view->size()); };
    document_.setListBounds(boundsOf(foodView_), boundsOf(paletteView_));
}

void FoodListWindow::setIconFileChooserForTests(IconFileChooser chooser) {
    iconFileChooser() = std::move(chooser);
}

std::vector<size_t> FoodListWindow::selectedFoods() const {
    return selectedRowsOf(foodView_);
}

std::vector<size_t> FoodListWindow::selectedIcons() const {
    return selectedRowsOf(paletteView_);
}

// ---- foods

void FoodListWindow::updateFoodButtons() {
    const int selected = selectedRowsUpToTwo(foodView_);
    deleteButton_->setEnabled(selected != 0);
    editButton_->setEnabled(selected == 1);
    deleteAction_->setEnabled(selected != 0);
    editAction_->setEnabled(selected == 1);
}

void FoodListWindow::runFoodDialog(FoodEntryDialog* created) {
    // Its one owner: released as soon as its modal loop ends, so there is never more than one.
    std::unique_ptr<FoodEntryDialog> dialog(created);
    emit entryDialogOpened();
    dialog->exec();
    dialog.reset();
    emit entryDialogClosed();
}

void FoodListWindow::addFood() {
    guarded([this] { runFoodDialog(new FoodEntryDialog(document_, this)); });
}

void FoodListWindow::editSelectedFood() {
    guarded([this] {
        const std::vector<size_t> selected = selectedFoods();
        if (selected.size() != 1) return;
        runFoodDialog(new FoodEntryDialog(document_, this, selected[0], document_.fieldsOf(selected[0])));
    });
}

void FoodListWindow::deleteSelectedFoods() {
    guarded([this] {
        const std::vector<size_t> selected = selectedFoods();
        if (selected.empty()) return;
        SuspendedUpdates suspended(foodView_);
        const int scrolled = foodView_->verticalScrollBar()->value();
        document_.deleteFoods(selected);
        foodView_->verticalScrollBar()->setValue(scrolled);
        // The focus stays where the first deleted food was, as a list view keeps it.
        const int current = std::min(int(selected.front()), foodModel_->rowCount() - 1);
        if (current >= 0)
            foodView_->selectionModel()->setCurrentIndex(foodModel_->index(current, 0), QItemSelectionModel::NoUpdate);
    });
}

void FoodListWindow::foodViewDoubleClicked() {
    switch (selectedRowsUpToTwo(foodView_)) {
    case 0:
        addFood();
        break;
    case 1:
        editSelectedFood();
        break;
    default:
        break;
    }
}

void FoodListWindow::sortByColumn(int column) {
    guarded([this, column] { document_.sortFoods(column); });
}

// ---- the icon palette

void FoodListWindow::updateIconButtons() {
    deleteIconButton_->setEnabled(selectedRowsUpToTwo(paletteView_) != 0);
}

void FoodListWindow::addIcons() {
    guarded([this] {
        const QStringList files = chooseIconFiles(this);
        // One file at a time: a file that fails stops the rest, and the ones before it are added, as one step
        // with the rest of the run.
        std::vector<FridgeDocument::NewIcon> icons;
        runThenAlways(
            [&] {
                for (const QString& path : files) {
                    LoadedIcon icon = loadIconFile(QFile::encodeName(path).toStdString());
                    icons.push_back({std::move(icon.large), std::move(icon.small),
                                     foods::iconCaptionFromFileName(toCp932Bytes(QDir::toNativeSeparators(path)))});
                }
            },
            [&] { document_.addIcons(std::move(icons)); });
    });
}

void FoodListWindow::deleteSelectedIcons() {
    guarded([this] {
        const std::vector<size_t> selected = selectedIcons();
        if (selected.empty()) return;
        SuspendedUpdates suspendFoods(foodView_);
        SuspendedUpdates suspendPalette(paletteView_);
        const foods::IconDeletion deletion = document_.deleteIcons(selected);
        for (const std::string& refusal : deletion.refusals)
            dialogs().showMessage(fromCp932Bytes(refusal));
        // The icons a food uses stay, and stay selected.
        QItemSelection stillSelected;
        for (size_t row : deletion.stillSelected) {
            const QModelIndex index = paletteModel_->index(int(row), 0);
            stillSelected.select(index, index);
        }
        paletteView_->selectionModel()->select(stillSelected, QItemSelectionModel::ClearAndSelect);
    });
}

void FoodListWindow::paletteDoubleClicked() {
    if (selectedRowsUpToTwo(paletteView_) == 0) addIcons();
}

// ---- the food list's menu and the history

void FoodListWindow::buildFoodMenu() {
    foodMenu_ = new QMenu(this);
    foodMenu_->setObjectName(QStringLiteral("FoodMenu"));
    auto item = [this](const char* name, const QString& text, void (FoodListWindow::*slot)()) {
        QAction* action = foodMenu_->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction_ = item("AddFoodAction", QStringLiteral("追加(&A)"), &FoodListWindow::addFood);
    editAction_ = item("EditFoodAction", QStringLiteral("変更(&E)"), &FoodListWindow::editSelectedFood);
    deleteAction_ = item("DeleteFoodAction", QStringLiteral("削除(&D)"), &FoodListWindow::deleteSelectedFoods);
    foodMenu_->addSeparator();
    undoAction_ = item("UndoAction", QStringLiteral("元に戻す(&U)"), &FoodListWindow::undo);
    redoAction_ = item("RedoAction", QStringLiteral("やり直し(&R)"), &FoodListWindow::redo);
    // The keys themselves are the window's (keyPressEvent), so that an in-place editor keeps them; the menu only
    // names them.
    undoAction_->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    redoAction_->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Y));
    for (QAction* action : {undoAction_, redoAction_})
        action->setShortcutContext(Qt::WidgetShortcut);

    foodView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(foodView_, &QWidget::customContextMenuRequested, this, &FoodListWindow::showFoodMenu);
}

void FoodListWindow::showFoodMenu(const QPoint& atViewport) {
    if (editingInPlace()) return;
    updateFoodButtons();
    updateHistoryActions();
    foodMenu_->popup(foodView_->viewport()->mapToGlobal(atViewport));
}

void FoodListWindow::showFoodMenuAtCurrentRow() {
    const QModelIndex current = foodView_->currentIndex();
    const QRect row = current.isValid() ? foodView_->visualRect(current) : QRect();
    showFoodMenu(row.isValid() && foodView_->viewport()->rect().intersects(row) ? row.bottomLeft() : QPoint(0, 0));
}

void FoodListWindow::updateHistoryActions() {
    undoAction_->setEnabled(document_.undoStack().canUndo());
    redoAction_->setEnabled(document_.undoStack().canRedo());
}

bool FoodListWindow::editingInPlace() const {
    return ui_->ListView1->isEditing() || ui_->ListView2->isEditing();
}

void FoodListWindow::undo() {
    guarded([this] {
        SuspendedUpdates suspended(foodView_);
        document_.undoStack().undo();
    });
}

void FoodListWindow::redo() {
    guarded([this] {
        SuspendedUpdates suspended(foodView_);
        document_.undoStack().redo();
    });
}

namespace {

void selectRows(QAbstractItemView* view, const std::vector<size_t>& rows) {
    if (rows.empty()) return;
    QAbstractItemModel* model = view->model();
    const int lastColumn = std::max(0, model->columnCount() - 1);
    // Runs of rows as ranges: one range per row would take the selection model minutes for a whole list.
    QItemSelection selection;
    for (size_t k = 0; k < rows.size();) {
        size_t end = k + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.append(
            QItemSelectionRange(model->index(int(rows[k]), 0), model->index(int(rows[end - 1]), lastColumn)));
        k = end;
    }
    const QModelIndex first = model->index(int(rows.front()), 0);
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(first);
}

} // namespace

void FoodListWindow::selectShown(const std::vector<size_t>& foodRows, const std::vector<size_t>& iconRows) {
    selectRows(foodView_, foodRows);
    selectRows(paletteView_, iconRows);
}

// ---- events

bool FoodListWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        (watched == splitter_ || watched == foodView_ || watched == paletteView_))
        handOverBounds();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A focused button takes Return as a desktop's buttons do, not only Space.
        if (auto* button = qobject_cast<QToolButton*>(watched); button && enter && button->isEnabled()) {
            button->click();
            return true;
        }
        // The keypad's Enter carries the keypad modifier.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (watched == foodView_ && !ui_->ListView1->isEditing() && plain) {
            if (key->key() == Qt::Key_Insert) {
                addFood();
                return true;
            }
            // As a double click on the one selected row; with none or several selected it does nothing.
            if (enter) {
                if (selectedRowsUpToTwo(foodView_) == 1) editSelectedFood();
                return true;
            }
        }
        if (watched == foodView_ && !ui_->ListView1->isEditing() &&
            (key->keyCombination() == QKeyCombination(Qt::Key_Menu) ||
             key->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10))) {
            showFoodMenuAtCurrentRow();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            if (watched == foodView_ && !ui_->ListView1->isEditing()) {
                deleteSelectedFoods();
                return true;
            }
            if (watched == paletteView_ && !ui_->ListView2->isEditing()) {
                deleteSelectedIcons();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kivak::ui
