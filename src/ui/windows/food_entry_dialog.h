#pragma once
// The food entry dialog: adds foods (stays open for the next) or changes the selected one.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/model/foods.h"

namespace Ui {
class FoodEntryDialog;
}

namespace kivak::ui {

class FridgeDocument;

class FoodEntryDialog : public QDialog {
    Q_OBJECT
public:
    // Add mode: today in both pickers, best-before unticked.
    FoodEntryDialog(FridgeDocument& document, QWidget* owner);
    // Edit mode for the food at the row, showing its fields; a best-before date below 0 leaves the box unticked.
    FoodEntryDialog(FridgeDocument& document, QWidget* owner, size_t row, const FoodFields& fields);
    ~FoodEntryDialog() override;

    // The modal results: "変更" ends the loop with Ok; "閉じる", Esc and the close box with Cancel.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void showHistory();
    void bestBeforeToggled();
    void addOrChange();
    void selectName();

    FridgeDocument& document_;
    std::unique_ptr<Ui::FoodEntryDialog> ui_;
    bool addMode_ = true;
    size_t row_ = 0; // the food being changed
    bool centred_ = false;
};

} // namespace kivak::ui
