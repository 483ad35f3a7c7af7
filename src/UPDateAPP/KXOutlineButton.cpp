/*
 * Only passes the parent on; the border calls are inline.
 */
#include "UPDateAPP/KXOutlineButton.h"

KXOutlineButton::KXOutlineButton(QWidget* parent) : KXBaseButton(parent) {}
