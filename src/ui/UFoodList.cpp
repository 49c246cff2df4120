#include "UFoodList.h"

#include <QKeyEvent>

#include "AppServices.h"
#include "core/food_store.h"
#include "core/foods.h"

TFoodList* FoodList = nullptr;

namespace {
TFoodList::IconFileChooser iconFileChooser;
}

TFoodList::TFoodList(QWidget* parent) : QDialog(parent), state_(kivak::FoodListState::fromLayout()) {
    FoodList = this;
    kivak::ui::guarded([this] { FormCreate(); });
}

TFoodList::~TFoodList() {
    kivak::ui::guarded([this] { FormDestroy(); });
    if (FoodList == this) FoodList = nullptr;
}

void TFoodList::FormCreate() {
    kivak::loadFoodStoreFile(state_);
}

void TFoodList::FormShow() {
    kivak::foods::recomputeAll(state_.listView1.items);
}

void TFoodList::FormDestroy() {
    SaveFoods();
}

int TFoodList::ShowModal() {
    kivak::ui::guarded([this] { FormShow(); });
    return exec();
}

void TFoodList::SaveFoods() {
    kivak::saveFoodStoreFile(state_);
}

void TFoodList::AddFood(int iconIndex, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                        const std::string& memo) {
    kivak::foods::addFood(state_.listView1.items, iconIndex, name, purchase, bestBefore, memo);
}

void TFoodList::UpdateSelectedFood(const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                                   const std::string& memo) {
    kivak::foods::updateSelectedFood(state_.listView1.items, selectedFoods(), name, purchase, bestBefore, memo);
}

const std::vector<kivak::ListItem>& TFoodList::foods() const {
    return state_.listView1.items;
}
const kivak::FoodListState& TFoodList::state() const {
    return state_;
}

void TFoodList::setIconFileChooserForTests(IconFileChooser chooser) {
    iconFileChooser = std::move(chooser);
}
void TFoodList::replaceStateForTests(kivak::FoodListState state) {
    state_ = std::move(state);
}
std::vector<size_t> TFoodList::selectedFoods() const {
    return {};
}
std::vector<size_t> TFoodList::selectedIcons() const {
    return {};
}

void TFoodList::AddBtnClick() {}
void TFoodList::DelBtnClick() {}
void TFoodList::EditBtnClick() {}
void TFoodList::ListView1Change() {}
void TFoodList::ListView1ColumnClick(int column) {
    SortColumn = column;
}
void TFoodList::ListView1DblClick() {}
void TFoodList::AddIconBtnClick() {}
void TFoodList::DelIconBtnClick() {}
void TFoodList::ListView2Change() {}
void TFoodList::ListView2DblClick() {}
bool TFoodList::ListView1DragOver(const QObject*) const {
    return false;
}
void TFoodList::ListView1DragDrop(const QObject*) {}
bool TFoodList::eventFilter(QObject* watched, QEvent* event) {
    return QDialog::eventFilter(watched, event);
}
void TFoodList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
}
void TFoodList::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
}
void TFoodList::buildComponents() {}
void TFoodList::applyLoadedLayout() {}
void TFoodList::copyLayoutIntoState() {}
void TFoodList::openFoodDialog(bool) {}
void TFoodList::sortFoods(int) {}
