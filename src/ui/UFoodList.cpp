/*
 * Runs the main window of foods and palette icons, with both lists showing one shared state_
 * through two table models. The constructor loads the store into state_ before the models exist;
 * from then on rows are changed inside a model call, so that the views follow. Button clicks, key
 * presses, double clicks and drops end in the same handlers, which run inside guarded. The entry
 * dialog works back through the global FoodList, calling AddFood or UpdateSelectedFood while its
 * modal loop runs. The destructor saves state_ and detaches the models before the state goes.
 */
#include "UFoodList.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "AppServices.h"
#include "FoodModels.h"
#include "Pixmaps.h"
#include "Platform.h"
#include "UAddFoodDlg.h"
#include "core/food_store.h"
#include "core/foods.h"
#include "icon_loader.h"
#include "ui_UFoodList.h"

TFoodList* FoodList = nullptr;

using kivak::ui::guarded;

namespace {

// A function-local static, so it is constructed at first use; while it is empty, chooseIconFiles
// opens the real dialog.
TFoodList::IconFileChooser& iconFileChooser() {
    static TFoodList::IconFileChooser chooser;
    return chooser;
}

QStringList chooseIconFiles(QWidget* parent) {
    if (iconFileChooser()) return iconFileChooser()(parent);
    QFileDialog dialog(parent, QStringLiteral("ｱｲｺﾝの追加"));
    dialog.setObjectName(QStringLiteral("OPDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("ｱｲｺﾝ (*.ico)"));
    dialog.setDefaultSuffix(QStringLiteral("ico"));
    // Cancelling gives an empty list, so the caller's loop over the files simply does nothing.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

std::vector<size_t> selectedRowsOf(const QAbstractItemView* view) {
    std::vector<size_t> rows;
    if (!view->selectionModel()) return rows;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(size_t(row));
    // Ranges come in the order they were selected, and two ranges may cover the same row. Callers
    // rely on an ascending list without duplicates: ranges 4-5 and 1-2 give 1, 2, 4, 5, so front()
    // is the topmost row and a binary search works.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// 0, 1, or 2 for "two or more": all that the toolbar needs, without listing a large selection.
int selectedRowsUpToTwo(const QAbstractItemView* view) {
    if (!view->selectionModel()) return 0;
    int first = -1;
    for (const QItemSelectionRange& range : view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Rows are compared with the first one found, so row 3 lying in two ranges still
            // counts as one, while a selection of rows 3 to 900 ends the search at row 4.
            if (first < 0)
                first = row;
            else if (row != first)
                return 2;
        }
    return first < 0 ? 0 : 1;
}

// Holds a view's painting back while a change runs through many rows, as the list's updating is suspended.
class SuspendedUpdates {
public:
    explicit SuspendedUpdates(QWidget* widget) : widget_(widget), wasEnabled_(widget->updatesEnabled()) {
        widget_->setUpdatesEnabled(false);
    }
    // Restores the earlier setting instead of switching updates on, so a guard nested inside
    // another on the same widget does not resume painting too early. The widget must outlive the
    // guard.
    ~SuspendedUpdates() { widget_->setUpdatesEnabled(wasEnabled_); }
    SuspendedUpdates(const SuspendedUpdates&) = delete;
    SuspendedUpdates& operator=(const SuspendedUpdates&) = delete;

private:
    QWidget* widget_;
    bool wasEnabled_;
};

} // namespace

TFoodList::TFoodList(QWidget* parent)
    : QDialog(parent), ui(new Ui::TFoodList), state_(kivak::FoodListState::fromLayout()) {
    // Published first and cleared again by the destructor: TAddFoodDlg finds the window through
    // this pointer and refuses to add or change a food while it is null.
    FoodList = this;
    buildComponents();
    guarded([this] { FormCreate(); });
    // Whatever the store applied before a failure stays, so the widgets follow the state either way.
    attachModels();
    // No signal has fired for the new models yet, so the buttons get their first enabled state by
    // hand.
    ListView1Change();
    ListView2Change();
}

TFoodList::~TFoodList() {
    // Saving comes first because it reads column widths and view positions from the widgets, and
    // the header has its columns only while the model is attached.
    guarded([this] { FormDestroy(); });
    // The models refer to the state, which goes before the child widgets do.
    ListView1->setModel(nullptr);
    ListView2->setModel(nullptr);
    delete foodModel_;
    delete paletteModel_;
    // Frees only the struct of pointers; the widgets are children of the dialog and go with the
    // QDialog base, after state_ is destroyed.
    delete ui;
    if (FoodList == this) FoodList = nullptr;
}

// Must run before the store is loaded and the models are attached, as both the handlers and
// attachModels use the view pointers set here.
void TFoodList::buildComponents() {
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    AddBtn = ui->AddBtn;
    DelBtn = ui->DelBtn;
    EditBtn = ui->EditBtn;
    Bevel1 = ui->Bevel1;
    AddIconBtn = ui->AddIconBtn;
    DelIconBtn = ui->DelIconBtn;
    Splitter1 = ui->Splitter1;
    ListView1 = ui->ListView1;
    ListView2 = ui->ListView2;

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(kivak::ui::japaneseUiFont());
    resize(578, 278);

    using kivak::ui::ToolbarGlyph;
    AddBtn->setIcon(kivak::ui::toolbarGlyph(ToolbarGlyph::AddBtn));
    DelBtn->setIcon(kivak::ui::toolbarGlyph(ToolbarGlyph::DelBtn));
    EditBtn->setIcon(kivak::ui::toolbarGlyph(ToolbarGlyph::EditBtn));
    AddIconBtn->setIcon(kivak::ui::toolbarGlyph(ToolbarGlyph::AddIconBtn));
    DelIconBtn->setIcon(kivak::ui::toolbarGlyph(ToolbarGlyph::DelIconBtn));

    // The food list keeps its width when the window is resized; the palette takes the rest.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    QHeaderView* header = ListView1->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    // A stretched last column would take its width from the view, and copyLayoutIntoState would
    // then save that width in place of the chosen one.
    header->setStretchLastSection(false);
    // Lets a column be dragged down to nothing, below the minimum that the style would impose.
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ListView1->setItemDelegate(new kivak::ui::CaptionDelegate(ListView1));
    ListView2->setItemDelegate(new kivak::ui::CaptionDelegate(ListView2));
    ListView1->installEventFilter(this);
    // Keys arrive at the view itself but drags and drops at its viewport, so the food list needs
    // the filter on both.
    ListView1->viewport()->installEventFilter(this);
    ListView2->installEventFilter(this);
    // The hook belongs to the concrete view class known to ui; the public members are typed as
    // plain Qt views and do not offer it.
    ui->ListView1->onDoubleClick = [this] { ListView1DblClick(); };
    ui->ListView2->onDoubleClick = [this] { ListView2DblClick(); };

    connect(AddBtn, &QToolButton::clicked, this, &TFoodList::AddBtnClick);
    connect(DelBtn, &QToolButton::clicked, this, &TFoodList::DelBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TFoodList::EditBtnClick);
    connect(AddIconBtn, &QToolButton::clicked, this, &TFoodList::AddIconBtnClick);
    connect(DelIconBtn, &QToolButton::clicked, this, &TFoodList::DelIconBtnClick);
    connect(header, &QHeaderView::sectionClicked, this, &TFoodList::ListView1ColumnClick);
}

void TFoodList::attachModels() {
    foodModel_ = new kivak::ui::FoodTableModel(state_, this);
    paletteModel_ = new kivak::ui::PaletteModel(state_, this);
    // setModel creates the view's selection model, so the connections to selectionModel() below
    // can only be made after it.
    ListView1->setModel(foodModel_);
    ListView2->setModel(paletteModel_);

    // Every change of the food list, not only of its selection, brings the toolbar up to date.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFoodList::ListView1Change);
    connect(foodModel_, &QAbstractItemModel::rowsInserted, this, &TFoodList::ListView1Change);
    connect(foodModel_, &QAbstractItemModel::rowsRemoved, this, &TFoodList::ListView1Change);
    // A model reset clears the selection without emitting selectionChanged, so without this
    // connection Delete and Edit could stay enabled with nothing selected.
    connect(foodModel_, &QAbstractItemModel::modelReset, this, &TFoodList::ListView1Change);
    connect(foodModel_, &QAbstractItemModel::layoutChanged, this, &TFoodList::ListView1Change);
    connect(foodModel_, &QAbstractItemModel::dataChanged, this, &TFoodList::ListView1Change);
    connect(ListView2->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFoodList::ListView2Change);
    connect(paletteModel_, &QAbstractItemModel::rowsInserted, this, &TFoodList::ListView2Change);
    connect(paletteModel_, &QAbstractItemModel::modelReset, this, &TFoodList::ListView2Change);
}

void TFoodList::applyLoadedLayout() {
    // Sizing the header's sections makes it measure its captions, which loads the font database: several
    // megabytes that a fridge whose food list is never opened has no need of. So the widths wait for the
    // first showing and stand in the state until then.
    if (laidOut_) {
        QHeaderView* header = ListView1->header();
        const auto& columns = state_.listView1.columns;
        for (size_t i = 0; i < columns.size(); ++i)
            header->resizeSection(int(i), std::max(0, columns[i].width));
    }
    ListView1Change();
    ListView2Change();
}

void TFoodList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (laidOut_) return;
    // The splitter has its real width only now; until then the stored width stands in the state.
    laidOut_ = true;
    // laidOut_ has to be true by now, or the stored column widths would be skipped.
    applyLoadedLayout();
    const int foodWidth = std::max(0, state_.listView1.width);
    // With a splitter 560 wide, a handle of 5 and a stored width of 300, the palette gets 255; a
    // stored width of 600 would give -45, which is raised to 0 below.
    const int rest = Splitter1->width() - Splitter1->handleWidth() - foodWidth;
    Splitter1->setSizes({foodWidth, std::max(0, rest)});
}

void TFoodList::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- the window's life

void TFoodList::FormCreate() {
    // No model is attached yet, so the state can be filled directly, without announcing rows.
    kivak::loadFoodStoreFile(state_);
}

void TFoodList::FormShow() {
    // The refresh sits in a destructor so that the view is also brought up to date when
    // recomputeAll throws halfway through the items.
    struct Refresh {
        kivak::ui::FoodTableModel* model;
        ~Refresh() { model->allRowsChanged(); }
    } refresh{foodModel_};
    kivak::foods::recomputeAll(state_.listView1.items);
}

void TFoodList::FormDestroy() {
    SaveFoods();
}

int TFoodList::ShowModal() {
    // Guarded apart from exec, so a failed recomputation does not keep the window from opening.
    guarded([this] { FormShow(); });
    return exec();
}

void TFoodList::copyLayoutIntoState() {
    // Before the first showing the widgets have only default geometry. Leaving early keeps the
    // loaded layout in the state, so a session that never opens the window saves it back
    // unchanged.
    if (!laidOut_) return;
    QHeaderView* header = ListView1->header();
    auto& columns = state_.listView1.columns;
    for (size_t i = 0; i < columns.size() && int(i) < header->count(); ++i)
        columns[i].width = header->sectionSize(int(i));
    auto copyBounds = [this](const QWidget* view, kivak::ListViewState& into) {
        // Positions are taken relative to the dialog, not to the view's direct parent. The width
        // of the food list stored here is what showEvent later gives to the splitter.
        const QPoint topLeft = view->mapTo(this, QPoint(0, 0));
        into.left = topLeft.x();
        into.top = topLeft.y();
        into.width = view->width();
        into.height = view->height();
    };
    copyBounds(ListView1, state_.listView1);
    copyBounds(ListView2, state_.listView2);
}

void TFoodList::SaveFoods() {
    copyLayoutIntoState();
    kivak::saveFoodStoreFile(state_);
}

const std::vector<kivak::ListItem>& TFoodList::foods() const {
    return state_.listView1.items;
}

const kivak::FoodListState& TFoodList::state() const {
    return state_;
}

void TFoodList::replaceStateForTests(kivak::FoodListState state) {
    // The calls are nested because one assignment replaces the data behind both models, so each
    // must be in the middle of its own change when state_ is moved in.
    foodModel_->replaceAll([&] { paletteModel_->replaceAll([&] { state_ = std::move(state); }); });
    applyLoadedLayout();
}

void TFoodList::setIconFileChooserForTests(IconFileChooser chooser) {
    iconFileChooser() = std::move(chooser);
}

std::vector<size_t> TFoodList::selectedFoods() const {
    return selectedRowsOf(ListView1);
}

std::vector<size_t> TFoodList::selectedIcons() const {
    return selectedRowsOf(ListView2);
}

// ---- foods

void TFoodList::AddFood(int iconIndex, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                        const std::string& memo) {
    // The row count must match what the function adds. Nothing is caught here: a failure travels
    // to the dialog's guarded click handler, which then leaves the name out of its history.
    foodModel_->appendRows(
        1, [&] { kivak::foods::addFood(state_.listView1.items, iconIndex, name, purchase, bestBefore, memo); });
}

void TFoodList::UpdateSelectedFood(const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                                   const std::string& memo) {
    // The target is the selection at this moment, not the one from when the dialog opened; the two
    // agree because the modal dialog keeps the user away from the list.
    const std::vector<size_t> selected = selectedFoods();
    kivak::foods::updateSelectedFood(state_.listView1.items, selected, name, purchase, bestBefore, memo);
    if (selected.size() == 1) foodModel_->rowsChanged(int(selected[0]), int(selected[0]));
}

void TFoodList::ListView1Change() {
    const int selected = selectedRowsUpToTwo(ListView1);
    DelBtn->setEnabled(selected != 0);
    EditBtn->setEnabled(selected == 1);
}

void TFoodList::runFoodDialog(TAddFoodDlg* created) {
    // Released as soon as its modal loop ends, so there is never more than one.
    std::unique_ptr<TAddFoodDlg> dialog(created);
    // The dialog's FormDestroy sets this pointer back to null, so it does not dangle once the
    // unique_ptr has released the dialog.
    AddFoodDlg = dialog.get();
    // exec() also queues a deleteLater. Deleting the dialog at the end of this function is still
    // fine, because Qt drops the pending deletion together with the object.
    dialog->exec();
}

void TFoodList::AddBtnClick() {
    guarded([this] { runFoodDialog(new TAddFoodDlg(this)); });
}

void TFoodList::EditBtnClick() {
    guarded([this] {
        const std::vector<size_t> selected = selectedFoods();
        // Checked again because the slot is public and can be called without going through the
        // button's enabled state.
        if (selected.size() != 1) return;
        const kivak::ListItem& food = state_.listView1.items[selected[0]];
        const kivak::DateValue purchase = kivak::foods::purchaseOf(food);
        const kivak::DateValue bestBefore = kivak::foods::bestBeforeOf(food);
        const std::string memo =
            food.subItems.size() > kivak::foods::MemoColumn - 1 ? food.subItems[kivak::foods::MemoColumn - 1] : "";
        // The dialog's constructor copies the texts into its widgets, so the reference into the
        // item list is not needed while the modal loop runs.
        runFoodDialog(new TAddFoodDlg(this, food.caption, purchase, bestBefore, memo));
    });
}

void TFoodList::deleteSelectedFoods() {
    const std::vector<size_t> selected = selectedFoods();
    if (selected.empty()) return;
    // Lives to the end of the function, so the list repaints once, with the scroll position and
    // focus already restored.
    SuspendedUpdates suspended(ListView1);
    const int scrolled = ListView1->verticalScrollBar()->value();
    foodModel_->replaceAll([&] { kivak::foods::deleteItems(state_.listView1.items, selected); });
    ListView1->verticalScrollBar()->setValue(scrolled);
    // The focus stays where the first deleted entry was, as a list view keeps it.
    const int current = std::min(int(selected.front()), foodModel_->rowCount() - 1);
    // Of rows 0 to 5, deleting 3 and 5 leaves four, and the focus goes to row 3, formerly row 4.
    // Deleting 4 and 5 gives min(4, 3) = 3, the new last row. An emptied list gives -1 and no
    // focus. NoUpdate moves the focus without selecting, so pressing Delete again does not remove
    // the next food.
    if (current >= 0)
        ListView1->selectionModel()->setCurrentIndex(foodModel_->index(current, 0), QItemSelectionModel::NoUpdate);
    ListView1Change();
}

void TFoodList::DelBtnClick() {
    guarded([this] { deleteSelectedFoods(); });
}

bool TFoodList::ListView1KeyDown(const QKeyEvent* event) {
    // During a caption edit the key belongs to the text. False lets the view handle the event,
    // true makes eventFilter swallow it.
    if (event->key() != Qt::Key_Delete || ui->ListView1->isEditing()) return false;
    DelBtnClick();
    return true;
}

void TFoodList::ListView1DblClick() {
    switch (selectedRowsUpToTwo(ListView1)) {
    case 0:
        AddBtnClick();
        break;
    case 1:
        EditBtnClick();
        break;
    default:
        break;
    }
}

void TFoodList::sortFoods(int column) {
    foodModel_->rearrange([column](std::vector<kivak::ListItem>& items) {
        // Any other column compares every pair as equal, which leaves the order as it is.
        if (column >= kivak::foods::NameColumn && column <= kivak::foods::MemoColumn)
            kivak::foods::sortByColumn(items, column);
    });
}

void TFoodList::ListView1ColumnClick(int column) {
    guarded([this, column] {
        SortColumn = column;
        // state_ is handed to the store as a whole, so this copy goes with it, while SortColumn
        // serves the running window.
        state_.sortColumn = column;
        sortFoods(column);
    });
}

bool TFoodList::ListView1DragOver(const QObject* source) const {
    // Drags from the food list itself are refused too, not just those from other programs.
    return source != nullptr && source == ListView2;
}

void TFoodList::ListView1DragDrop(const QObject* source) {
    guarded([this, source] {
        if (!ListView1DragOver(source)) return;
        // What gets dropped is the palette's current selection; the data carried by the drag is
        // not read.
        const std::vector<size_t> icons = selectedIcons();
        if (icons.empty()) return;
        // The new foods go to the end, so the list no longer counts as sorted by a column.
        SortColumn = -1;
        foodModel_->appendRows(int(icons.size()), [&] { kivak::foods::dropIcons(state_, icons); });
    });
}

// ---- the icon palette

void TFoodList::ListView2Change() {
    DelIconBtn->setEnabled(selectedRowsUpToTwo(ListView2) != 0);
}

void TFoodList::AddIconBtnClick() {
    guarded([this] {
        const QStringList files = chooseIconFiles(this);
        // One file at a time: a file that fails stops the rest, and the ones before it stay added.
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString& path = files[i];
            // Loaded before the model is told of a new row, so a file that cannot be read leaves
            // the palette untouched. The path is encoded for the file system here, while the
            // caption below is made from its code page 932 form.
            kivak::ui::LoadedIcon icon = kivak::ui::loadIconFile(QFile::encodeName(path).toStdString());
            std::string caption =
                kivak::foods::iconCaptionFromFileName(kivak::ui::toCp932(QDir::toNativeSeparators(path)));
            paletteModel_->appendRows(1, [&] {
                kivak::foods::addIcon(state_, std::move(icon.large), std::move(icon.small), std::move(caption));
            });
        }
    });
}

void TFoodList::DelIconBtnClick() {
    guarded([this] {
        const std::vector<size_t> selected = selectedIcons();
        if (selected.empty()) return;
        SuspendedUpdates suspendFoods(ListView1);
        SuspendedUpdates suspendPalette(ListView2);

        // The icons a food uses stay, and stay selected.
        std::unordered_set<int32_t> used;
        // Gathered before deleteIcons runs, while the image indexes of foods and palette still
        // match the selected positions.
        for (const kivak::ListItem& food : state_.listView1.items)
            used.insert(food.imageIndex);
        std::vector<size_t> kept;
        for (size_t position : selected)
            if (used.count(state_.listView2.items[position].imageIndex)) kept.push_back(position);

        std::vector<std::string> refusals;
        paletteModel_->replaceAll([&] { refusals = kivak::foods::deleteIcons(state_, selected); });
        foodModel_->iconsChanged();
        // Shown only after the model has finished its change, since a message box runs an event
        // loop in which the views may ask for rows.
        for (const std::string& refusal : refusals)
            kivak::ui::dialogs().showMessage(kivak::ui::fromCp932(refusal));

        QItemSelection stillSelected;
        for (size_t position : kept) {
            // A kept icon moves up by the number of deleted ones above it. With 1, 2 and 4
            // selected and 2 and 4 in use, only 1 goes: 2 becomes row 1 and 4 becomes row 3. The
            // binary search works because kept is filled from the ascending selection.
            const auto deletedBefore = std::count_if(selected.begin(), selected.end(), [&](size_t other) {
                return other < position && !std::binary_search(kept.begin(), kept.end(), other);
            });
            const QModelIndex index = paletteModel_->index(int(position) - int(deletedBefore), 0);
            stillSelected.select(index, index);
        }
        ListView2->selectionModel()->select(stillSelected, QItemSelectionModel::ClearAndSelect);
        ListView2Change();
    });
}

bool TFoodList::ListView2KeyDown(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || ui->ListView2->isEditing()) return false;
    DelIconBtnClick();
    return true;
}

void TFoodList::ListView2DblClick() {
    // Icons have nothing to edit, so a double click with an icon selected does nothing.
    if (selectedRowsUpToTwo(ListView2) == 0) AddIconBtnClick();
}

// ---- events

bool TFoodList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (watched == ListView1) return ListView1KeyDown(key);
        if (watched == ListView2) return ListView2KeyDown(key);
    }
    if (watched == ListView1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (ListView1DragOver(drag->source())) {
                // Forced to copy because an item view that started a drag removes the dragged rows
                // when it ends as a move, and the palette must keep its icons.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Returning true, also for a refused drag, keeps the view's own drag and drop handling
            // from running.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!ListView1DragOver(drop->source())) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            ListView1DragDrop(drop->source());
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
