#include "UAddFoodDlg.h"

TAddFoodDlg* AddFoodDlg = nullptr;

TAddFoodDlg::TAddFoodDlg(QWidget* owner) : QDialog(owner) {}

TAddFoodDlg::TAddFoodDlg(QWidget* owner, const std::string&, kivak::DateValue, kivak::DateValue, const std::string&)
    : QDialog(owner) {}

TAddFoodDlg::~TAddFoodDlg() {
    if (AddFoodDlg == this) AddFoodDlg = nullptr;
}
