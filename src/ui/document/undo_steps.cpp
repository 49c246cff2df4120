// The steps a person can take back, one class each, and the document's bookkeeping that lets a step find its foods
// again after the list has been sorted.
#include <QHash>
#include <algorithm>
#include <numeric>

#include "core/text/afterwards.h"
#include "ui/document/fridge_document.h"

namespace kivak::ui {

// One step: its first run is the change itself, later runs are redos. After each run the document says that it
// changed; after an undo or a redo it also says what to select.
class FridgeDocument::Step : public QUndoCommand {
public:
    Step(FridgeDocument& document, const QString& text) : QUndoCommand(text), document_(document) {}
    void redo() final { finish(forward()); }
    void undo() final { finish(back()); }

protected:
    struct Shown {
        std::vector<size_t> foods;
        std::vector<size_t> icons;
    };
    virtual Shown forward() = 0;
    virtual Shown back() = 0;

    FridgeDocument& document_;

private:
    void finish(const Shown& shown) {
        // A first run that found nothing to do (every icon refused) leaves the stack, and nothing changed.
        if (isObsolete()) return;
        emit document_.changed();
        // The first run is the person's own change: the window keeps its selection as it left it then.
        if (ran_) emit document_.stepShown(shown.foods, shown.icons);
        ran_ = true;
    }
    bool ran_ = false;
};

// Foods that one step adds or deletes: while they are out of the list the step holds them, moved, not copied.
// Where they stood is kept with the sort count of that moment; a sort since then puts them back where the list's
// order has them, so that an undo after a sort neither loses a food nor puts one out of its place.
class FridgeDocument::FoodsInOrOut {
public:
    FoodsInOrOut(FridgeDocument& document, std::vector<size_t> rows, std::vector<Food> held, std::vector<FoodId> ids)
        : document_(document), held_(std::move(held)), ids_(std::move(ids)), rows_(std::move(rows)),
          order_(document.order_) {}

    void hold(std::vector<Food> foods) { held_ = std::move(foods); }

    std::vector<size_t> takeOut() {
        if (order_ != document_.order_) rows_ = rowsNow();
        held_ = document_.takeFoods(rows_);
        order_ = document_.order_;
        return {};
    }

    std::vector<size_t> putBack() {
        const size_t count = document_.contents_.foods.size();
        const int column = document_.contents_.sortColumn;
        if (order_ == document_.order_) {
            document_.putFoods(rows_, std::move(held_), ids_);
        } else if (column >= foods::NameColumn && column <= foods::MemoColumn) {
            document_.insertFoodsInOrder(held_, ids_, column, rows_);
        } else {
            // A list in no order of a column takes them back at their rows, as far as it reaches.
            for (size_t k = 0; k < rows_.size(); ++k)
                rows_[k] = std::min(rows_[k], count + k);
            document_.putFoods(rows_, std::move(held_), ids_);
        }
        held_ = {};
        order_ = document_.order_;
        return rows_;
    }

private:
    // The rows of the held numbers, ascending, with the numbers brought into the same order.
    std::vector<size_t> rowsNow() {
        std::vector<size_t> rows = document_.rowsOf(ids_);
        std::vector<size_t> byRow(rows.size());
        std::iota(byRow.begin(), byRow.end(), size_t{0});
        std::sort(byRow.begin(), byRow.end(), [&](size_t a, size_t b) { return rows[a] < rows[b]; });
        std::vector<size_t> sortedRows(rows.size());
        std::vector<FoodId> sortedIds(rows.size());
        for (size_t k = 0; k < byRow.size(); ++k) {
            sortedRows[k] = rows[byRow[k]];
            sortedIds[k] = ids_[byRow[k]];
        }
        ids_ = std::move(sortedIds);
        return sortedRows;
    }

    FridgeDocument& document_;
    std::vector<Food> held_; // in the order of their rows
    std::vector<FoodId> ids_;
    std::vector<size_t> rows_; // ascending
    uint64_t order_;
};

// Foods from the entry dialog (one each) or from a drop of palette icons (all of them), at the end of the list. A
// drop leaves the list in no column's order; its undo gives the list back its column unless it was sorted since.
class FridgeDocument::AddFoods : public Step {
public:
    AddFoods(FridgeDocument& document, const QString& text, std::vector<Food> added, bool unsorts)
        : Step(document, text), foods_(document, endRows(document, added.size()), {}, newIds(document, added.size())),
          unsorts_(unsorts) {
        foods_.hold(std::move(added));
    }

protected:
    Shown forward() override {
        if (unsorts_) {
            sortColumnBefore_ = document_.contents_.sortColumn;
            document_.contents_.sortColumn = -1;
        }
        return {foods_.putBack(), {}};
    }
    Shown back() override {
        if (unsorts_ && document_.contents_.sortColumn == -1) document_.contents_.sortColumn = sortColumnBefore_;
        return {foods_.takeOut(), {}};
    }

private:
    static std::vector<size_t> endRows(const FridgeDocument& document, size_t count) {
        std::vector<size_t> rows(count);
        std::iota(rows.begin(), rows.end(), document.contents_.foods.size());
        return rows;
    }
    static std::vector<FoodId> newIds(FridgeDocument& document, size_t count) {
        std::vector<FoodId> ids(count);
        for (FoodId& id : ids)
            id = document.newFoodId();
        return ids;
    }

    FoodsInOrOut foods_;
    bool unsorts_;
    int sortColumnBefore_ = 0;
};

class FridgeDocument::DeleteFoods : public Step {
public:
    DeleteFoods(FridgeDocument& document, const QString& text, std::vector<size_t> rows)
        : Step(document, text), foods_(document, rows, {}, idsAt(document, rows)) {}

protected:
    Shown forward() override { return {foods_.takeOut(), {}}; }
    Shown back() override { return {foods_.putBack(), {}}; }

private:
    static std::vector<FoodId> idsAt(const FridgeDocument& document, const std::vector<size_t>& rows) {
        std::vector<FoodId> ids;
        ids.reserve(rows.size());
        for (size_t row : rows)
            ids.push_back(document.foodIds_[row]);
        return ids;
    }

    FoodsInOrOut foods_;
};

// A food's texts, status or name changed: the step holds the food as it is not now, whole.
class FridgeDocument::ChangeFood : public Step {
public:
    ChangeFood(FridgeDocument& document, const QString& text, size_t row, Food changed)
        : Step(document, text), id_(document.foodIds_[row]), other_(std::move(changed)) {}

protected:
    Shown forward() override { return swap(); }
    Shown back() override { return swap(); }

private:
    Shown swap() {
        const size_t row = document_.rowOf(id_);
        std::swap(document_.contents_.foods[row], other_);
        emit document_.foodsChanged(int(row), int(row));
        return {{row}, {}};
    }

    FoodId id_;
    Food other_;
};

class FridgeDocument::AddIcons : public Step {
public:
    AddIcons(FridgeDocument& document, const QString& text, std::vector<NewIcon> icons)
        : Step(document, text), icons_(std::move(icons)) {}

protected:
    Shown forward() override {
        FridgeContents& contents = document_.contents_;
        const size_t first = contents.palette.size();
        emit document_.iconsAboutToBeAppended(int(first), int(first + icons_.size()) - 1);
        for (NewIcon& icon : icons_)
            foods::addIcon(contents, std::move(icon.large), std::move(icon.small), std::move(icon.caption));
        emit document_.iconsAppended();
        std::vector<size_t> rows(icons_.size());
        std::iota(rows.begin(), rows.end(), first);
        return {{}, rows};
    }
    Shown back() override {
        // Every later step is undone: the icons are the palette's last and no food uses them.
        FridgeContents& contents = document_.contents_;
        emit document_.iconsAboutToBeReplaced();
        const size_t first = contents.palette.size() - icons_.size();
        for (size_t k = 0; k < icons_.size(); ++k) {
            icons_[k].large = std::move(contents.icons32.images[first + k]);
            icons_[k].small = std::move(contents.icons16.images[first + k]);
            icons_[k].caption = std::move(contents.palette[first + k].caption);
        }
        contents.icons32.images.resize(first);
        contents.icons16.images.resize(first);
        contents.palette.resize(first);
        emit document_.iconsReplaced();
        return {};
    }

private:
    std::vector<NewIcon> icons_;
};

class FridgeDocument::RenameIcon : public Step {
public:
    RenameIcon(FridgeDocument& document, const QString& text, size_t row, std::string caption)
        : Step(document, text), row_(row), other_(std::move(caption)) {}

protected:
    Shown forward() override { return swap(); }
    Shown back() override { return swap(); }

private:
    Shown swap() {
        std::swap(document_.contents_.palette[row_].caption, other_);
        emit document_.iconChanged(int(row_));
        return {{}, {row_}};
    }

    size_t row_; // the palette is never reordered
    std::string other_;
};

// The first run deletes through the core, which also tells what it refused; the step keeps the palette and both
// icon lists as they were, and every food's icon number that the deletion changed, so that an undo puts back each
// picture at its number and every food's number with it.
class FridgeDocument::DeleteIcons : public Step {
public:
    DeleteIcons(FridgeDocument& document, const QString& text, std::vector<size_t> selected,
                foods::IconDeletion& deletion)
        : Step(document, text), selected_(std::move(selected)), deletion_(&deletion) {}

protected:
    Shown forward() override {
        if (deletion_) return firstRun();
        swapWithHeld(false);
        return {};
    }
    Shown back() override {
        swapWithHeld(true);
        return {{}, deleted_};
    }

private:
    struct FoodIcon {
        FoodId id;
        int32_t before;
        int32_t after;
    };

    Shown firstRun() {
        FridgeContents& contents = document_.contents_;
        std::vector<int32_t> iconsBefore;
        bool changed = false;
        auto deleting = [&] {
            changed = true;
            palette_ = contents.palette;
            icons32_ = contents.icons32;
            icons16_ = contents.icons16;
            iconsBefore.reserve(contents.foods.size());
            for (const Food& food : contents.foods)
                iconsBefore.push_back(food.icon);
            emit document_.iconsAboutToBeReplaced();
        };
        runThenAlways([&] { *deletion_ = foods::deleteIcons(contents, selected_, deleting); },
                      [&] {
                          if (!changed) return;
                          emit document_.iconsReplaced();
                          document_.allFoodsChanged();
                      });
        for (size_t row = 0; row < iconsBefore.size(); ++row)
            if (iconsBefore[row] != contents.foods[row].icon)
                foodIcons_.push_back({document_.foodIds_[row], iconsBefore[row], contents.foods[row].icon});
        deleted_ = deletion_->deleted;
        deletion_ = nullptr;
        // Every selected icon refused: nothing to take back.
        if (!changed) setObsolete(true);
        return {};
    }

    void swapWithHeld(bool toBefore) {
        FridgeContents& contents = document_.contents_;
        emit document_.iconsAboutToBeReplaced();
        std::swap(contents.palette, palette_);
        std::swap(contents.icons32, icons32_);
        std::swap(contents.icons16, icons16_);
        std::vector<FoodId> ids;
        ids.reserve(foodIcons_.size());
        for (const FoodIcon& food : foodIcons_)
            ids.push_back(food.id);
        const std::vector<size_t> rows = document_.rowsOf(ids);
        for (size_t k = 0; k < rows.size(); ++k)
            contents.foods[rows[k]].icon = toBefore ? foodIcons_[k].before : foodIcons_[k].after;
        emit document_.iconsReplaced();
        document_.allFoodsChanged();
    }

    std::vector<size_t> selected_;
    foods::IconDeletion* deletion_; // the first run's answer, until it is given
    std::vector<size_t> deleted_;
    // The other palette and icon lists: before the deletion while it is done, after it while it is undone.
    std::vector<PaletteIcon> palette_;
    ImageList icons32_;
    ImageList icons16_;
    std::vector<FoodIcon> foodIcons_;
};

// ---- the document's side

size_t FridgeDocument::rowOf(FoodId id) const {
    return size_t(std::find(foodIds_.begin(), foodIds_.end(), id) - foodIds_.begin());
}

std::vector<size_t> FridgeDocument::rowsOf(const std::vector<FoodId>& ids) const {
    QHash<FoodId, size_t> wanted;
    wanted.reserve(qsizetype(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k)
        wanted.insert(ids[k], k);
    std::vector<size_t> rows(ids.size());
    for (size_t row = 0; row < foodIds_.size(); ++row)
        if (auto found = wanted.constFind(foodIds_[row]); found != wanted.constEnd()) rows[*found] = row;
    return rows;
}

std::vector<Food> FridgeDocument::takeFoods(const std::vector<size_t>& rows) {
    std::vector<Food> taken;
    taken.reserve(rows.size());
    emit foodsAboutToBeReplaced();
    for (size_t row : rows)
        taken.push_back(std::move(contents_.foods[row]));
    foods::eraseRows(contents_.foods, rows);
    foods::eraseRows(foodIds_, rows);
    emit foodsReplaced();
    return taken;
}

namespace {

// Puts the added items in so that item k ends at rows[k] (ascending), from the back, every item moving once.
template <class T> void putAtRows(std::vector<T>& items, const std::vector<size_t>& rows, std::vector<T> added) {
    size_t from = items.size();
    items.resize(items.size() + added.size());
    size_t to = items.size();
    for (size_t k = added.size(); k-- > 0;) {
        while (to - 1 > rows[k])
            items[--to] = std::move(items[--from]);
        items[--to] = std::move(added[k]);
    }
}

bool oneRun(const std::vector<size_t>& rows) {
    return !rows.empty() && rows.back() - rows.front() + 1 == rows.size();
}

} // namespace

void FridgeDocument::putFoods(const std::vector<size_t>& rows, std::vector<Food> foods,
                              const std::vector<FoodId>& ids) {
    // One run of rows is inserted as such, so that the view keeps its place and selection; scattered rows
    // rebuild it.
    const bool inserted = oneRun(rows);
    if (inserted)
        emit foodsAboutToBeAppended(int(rows.front()), int(rows.back()));
    else
        emit foodsAboutToBeReplaced();
    putAtRows(contents_.foods, rows, std::move(foods));
    putAtRows(foodIds_, rows, ids);
    if (inserted)
        emit foodsAppended();
    else
        emit foodsReplaced();
}

void FridgeDocument::insertFoodsInOrder(std::vector<Food>& foods, std::vector<FoodId>& ids, int column,
                                        std::vector<size_t>& rows) {
    std::vector<size_t> placed;
    emit foodsAboutToBeReplaced();
    // A view that heard "about to" hears the end too, however the change ends.
    runThenAlways([&] { placed = foods::insertInOrder(contents_.foods, std::move(foods), column); },
                  [&] { emit foodsReplaced(); });
    // The numbers follow their foods; the step keeps both in the order of their new rows.
    std::vector<size_t> byRow(placed.size());
    std::iota(byRow.begin(), byRow.end(), size_t{0});
    std::sort(byRow.begin(), byRow.end(), [&](size_t a, size_t b) { return placed[a] < placed[b]; });
    std::vector<FoodId> sortedIds(ids.size());
    rows.resize(placed.size());
    for (size_t k = 0; k < byRow.size(); ++k) {
        rows[k] = placed[byRow[k]];
        sortedIds[k] = ids[byRow[k]];
    }
    ids = std::move(sortedIds);
    putAtRows(foodIds_, rows, ids);
}

void FridgeDocument::push(Step* step) {
    // The stack owns a step once its first run is done; a run that fails leaves it with nobody.
    try {
        undoStack_.push(step);
    } catch (...) {
        delete step;
        throw;
    }
}

// ---- operations

void FridgeDocument::addFood(int icon, FoodFields fields) {
    // The texts are made before the step, so a failure changes nothing.
    std::vector<Food> added;
    foods::addFood(added, icon, std::move(fields), dates_);
    push(new AddFoods(*this, QStringLiteral("食品の追加"), std::move(added), false));
}

void FridgeDocument::dropIcons(const std::vector<size_t>& selected) {
    FridgeContents dropped;
    dropped.palette = contents_.palette;
    if (foods::dropIcons(dropped, selected, dates_) == 0) return;
    push(new AddFoods(*this, QStringLiteral("ｱｲｺﾝのﾄﾞﾛｯﾌﾟ"), std::move(dropped.foods), true));
}

void FridgeDocument::updateFood(size_t row, FoodFields fields) {
    if (row >= contents_.foods.size()) return;
    std::vector<Food> changed{contents_.foods[row]};
    foods::updateFood(changed, 0, std::move(fields), dates_);
    push(new ChangeFood(*this, QStringLiteral("食品の変更"), row, std::move(changed.front())));
}

void FridgeDocument::renameFood(size_t row, std::string name) {
    if (row >= contents_.foods.size() || contents_.foods[row].name == name) return;
    Food renamed = contents_.foods[row];
    renamed.name = std::move(name);
    push(new ChangeFood(*this, QStringLiteral("食品名の変更"), row, std::move(renamed)));
}

void FridgeDocument::deleteFoods(const std::vector<size_t>& rows) {
    std::vector<size_t> selected = foods::normalizedSelection(rows, contents_.foods.size());
    if (selected.empty()) return;
    push(new DeleteFoods(*this, QStringLiteral("食品の削除"), std::move(selected)));
}

void FridgeDocument::addIcon(Image large, Image small, std::string caption) {
    std::vector<NewIcon> icons;
    icons.push_back({std::move(large), std::move(small), std::move(caption)});
    addIcons(std::move(icons));
}

void FridgeDocument::addIcons(std::vector<NewIcon> icons) {
    if (icons.empty()) return;
    push(new AddIcons(*this, QStringLiteral("ｱｲｺﾝの追加"), std::move(icons)));
}

void FridgeDocument::renameIcon(size_t row, std::string caption) {
    if (row >= contents_.palette.size() || contents_.palette[row].caption == caption) return;
    push(new RenameIcon(*this, QStringLiteral("ｱｲｺﾝ名の変更"), row, std::move(caption)));
}

foods::IconDeletion FridgeDocument::deleteIcons(const std::vector<size_t>& selected) {
    foods::IconDeletion deletion;
    push(new DeleteIcons(*this, QStringLiteral("ｱｲｺﾝの削除"), selected, deletion));
    return deletion;
}

} // namespace kivak::ui
