#include "server/adminpipe/AdminPipeState.h"

#include "server/adminpipe/AdminCommand.h"
#include "server/service/VantorService.h"

namespace vnt {

AdminPipeState::AdminPipeState(VantorService& owner)
    : service(owner),
      receiver([&owner] { return owner.ServiceRunning(); },
               [&owner](const std::string& message) { HandleAdminMessage(owner, message); }) {}

}  // namespace vnt
