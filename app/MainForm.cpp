#include "MainForm.h"

TMainForm::TMainForm(QWidget* aParent) : QMainWindow(aParent) { setWindowTitle("Controller"); }
