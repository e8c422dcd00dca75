// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One descriptor held in reserve for the moment the process runs out of them. When accept
// fails for lack of descriptors, the waiting connection would sit in the listen queue until
// its client gives up; giving the spare back lets the accept loop take that connection and
// close it at once, so the client learns straight away that it was not served and the queue
// moves on. The spare is taken again at once. Used on the command loop only.
namespace vnt {

class SpareDescriptor {
  public:
    SpareDescriptor();  // without a descriptor to spare, there is simply no spare
    ~SpareDescriptor();
    SpareDescriptor(const SpareDescriptor&) = delete;
    SpareDescriptor& operator=(const SpareDescriptor&) = delete;

    // Accepts one waiting connection on the (non-blocking) listening socket in the spare's
    // place and closes it. False when there was no spare or no connection was waiting; the
    // spare is then tried again.
    bool CloseWaitingConnection(int listeningSocket);

  private:
    void Take();

    int descriptor_ = -1;
};

}  // namespace vnt
