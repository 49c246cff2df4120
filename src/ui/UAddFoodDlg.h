#pragma once
// The food entry dialog: adds foods (stays open for the next) or changes the selected one.
#include <QDialog>
#include <string>

#include "core/platform.h"

class TAddFoodDlg : public QDialog {
    Q_OBJECT
public:
    // Add mode: today in both pickers, best-before unticked.
    explicit TAddFoodDlg(QWidget* owner);
    // Edit mode: the entry's texts (code page 932) and dates; bestBefore < 0 leaves the box unticked.
    TAddFoodDlg(QWidget* owner, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                const std::string& memo);
    ~TAddFoodDlg() override; // writes the name history into the settings file
};

extern TAddFoodDlg* AddFoodDlg;
