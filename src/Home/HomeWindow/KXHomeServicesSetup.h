#pragma once
// Points the main window's hooks at the background services, the update
// window and the preferences page, and registers that page. Called once at
// start-up (again after a test replaced the hooks).

void installHomeWindowServices();
