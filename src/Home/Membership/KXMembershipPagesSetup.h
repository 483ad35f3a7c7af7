#pragma once
// Plugs the membership and personal-centre pages into the program: registers
// the personal centre, the customer-service page, the membership card and the
// agreement overlay with the main window's page registry, and installs the
// member-font gate's pages. The integrator calls install() once at start-up.

namespace KXMembershipPagesSetup {
void install();
}
