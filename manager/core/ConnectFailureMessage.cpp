#include "manager/core/ConnectFailureMessage.h"

#include "manager/core/TextIds.h"

namespace vnt::manager {

ConnectFailureMessage DescribeConnectFailure(AdminFailure failure, const QString& description,
                                             bool local, const LocalAccount& account) {
    switch (failure) {
        case AdminFailure::NoServer:
            return {TextId::WizardServerNotFound, TextId::NoServerFound, {}, description};
        case AdminFailure::Busy:
            return {TextId::ManagerBusyHeading, TextId::ManagerBusy, {}, description};
        case AdminFailure::NotAllowed:
            // Over SSH the advice names the user and the host of the login there.
            if (local)
                return {TextId::NotAllowedHeading,
                        TextId::NotInAdminGroup,
                        {account.user, account.group, account.group, account.user},
                        description};
            break;
        case AdminFailure::TimedOut:
            return {TextId::WizardServerNotFound, TextId::NoHandshake, {}, description};
        default:
            break;
    }
    return {TextId::WizardServerNotFound, 0, {}, description};
}

}  // namespace vnt::manager
