#pragma once
// The food list window: foods on the left, the icon palette on the right, a toolbar above.
#include <QDialog>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/platform.h"

class TFoodList : public QDialog {
    Q_OBJECT
public:
    explicit TFoodList(QWidget* parent = nullptr); // FormCreate: loads the food store
    ~TFoodList() override;                         // FormDestroy: saves the food store (reported on failure)

    // Shows the window modally (FormShow recomputes every status first); closing only hides it.
    int ShowModal();
    // Writes the food store from what the window holds now. Throws on failure.
    void SaveFoods();

    // Texts are code page 932.
    void AddFood(int iconIndex, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                 const std::string& memo);
    void UpdateSelectedFood(const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                            const std::string& memo);

    // The foods as they stand (read by the start-up notices).
    const std::vector<kivak::ListItem>& foods() const;
    const kivak::FoodListState& state() const;
};

extern TFoodList* FoodList;
