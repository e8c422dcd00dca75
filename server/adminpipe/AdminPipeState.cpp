#include "AdminPipeState.h"

#include "AdminCommand.h"
#include "MainU.h"

namespace vnt {

AdminPipeState::AdminPipeState(TVantorServerService& owner)
    : service(owner),
      receiver([&owner] { return owner.ServiceRunning(); },
               [&owner](const std::string& message) { HandleAdminMessage(owner, message); }) {}

}  // namespace vnt
