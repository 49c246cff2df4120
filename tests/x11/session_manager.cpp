// A desktop session manager as small as the ending tests need: it listens for XSMP clients, prints
// SESSION_MANAGER's value on its first line, and then obeys lines on its standard input, each sent to every
// client: "save" (a save-yourself before a shutdown, any interaction allowed), "die". What the clients answer
// goes to its standard output, a line each: "registered", "interact-request", "interact-done cancel=<0|1>",
// "save-yourself-done success=<0|1>", "closed". Interaction is granted at once; a cancelled shutdown is
// acknowledged as the protocol wants.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs a single-threaded poll loop over standard input, the listening sockets and the accepted ICE
// connections. Commands read from input become libSM calls on the clients, and the clients'
// messages come back through the callbacks that newClient installs, most of which print a line.
// The two lists are the shared state: `connections` holds what the loop polls, `clients` the
// session connections that have registered, each lying on top of one ICE connection. A session
// connection has to be cleaned up before the ICE connection beneath it is closed.
std::vector<SmsConn> clients;
std::vector<IceConn> connections;

// Takes the connection off the polled list before closing it, so the loop does not meet a freed
// pointer.
void dropConnection(IceConn ice) {
    for (size_t i = 0; i < connections.size(); ++i)
        if (connections[i] == ice) connections.erase(connections.begin() + long(i));
    // Without this, closing would first negotiate the shutdown with the peer, which may already be
    // gone.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a reader would wait for lines
    // already printed.
    std::fflush(stdout);
}

// Each client gets a fresh id, even one that names an earlier session. The previous id belongs to
// this callback and may be null, which free accepts.
Status registerClient(SmsConn connection, SmPointer, char* previousId) {
    char* id = SmsGenerateClientID(connection);
    SmsRegisterClientReply(connection, id);
    std::free(id);
    std::free(previousId);
    clients.push_back(connection);
    say("registered");
    return 1;
}

void interactRequest(SmsConn connection, SmPointer, int) {
    say("interact-request");
    SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool cancelShutdown) {
    say(std::string("interact-done cancel=") + (cancelShutdown ? "1" : "0"));
    // The cancellation goes to every registered client, not only to the one that asked for it.
    if (cancelShutdown)
        for (SmsConn client : clients)
            SmsShutdownCancelled(client);
}

// A save asked for by a client is ignored. Saves start only with the "save" command.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Phase 2 is granted at once, without waiting for the other clients to finish their first phase.
void saveYourselfPhase2Request(SmsConn connection, SmPointer) {
    SmsSaveYourselfPhase2(connection);
}

void saveYourselfDone(SmsConn, SmPointer, Bool success) {
    say(std::string("save-yourself-done success=") + (success ? "1" : "0"));
}

void forget(SmsConn connection) {
    for (size_t i = 0; i < clients.size(); ++i)
        if (clients[i] == connection) clients.erase(clients.begin() + long(i));
}

void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    // Fetched first, because SmsCleanUp frees the session connection it is read from.
    IceConn ice = SmsGetIceConnection(connection);
    forget(connection);
    SmsCleanUp(connection);
    dropConnection(ice);
    say("closed");
}

// libSM hands over both the array and the properties in it, so both are freed here. Nothing is
// stored.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

// Since no properties are kept, the answer is an empty list.
void getProperties(SmsConn connection, SmPointer) {
    SmsReturnProperties(connection, 0, nullptr);
}

// The mask tells libSM which callbacks are filled in, so a new handler needs both its bit and its
// assignment.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Every local client may connect: the test's own processes, whichever user they run as.
Bool anyHost(char*) {
    return True;
}

} // namespace

int main() {
    char error[256] = "";
    if (!SmsInitialize("zumelto-tests", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Decides about clients that bring no ICE authentication data, which would otherwise be turned
    // away.
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* networkIds = IceComposeNetworkIdList(listenCount, listeners);
    say(networkIds);
    std::free(networkIds);

    std::string input;
    for (;;) {
        std::vector<pollfd> watched;
        // Slot 0 is standard input, the listeners follow from slot 1, and the connections come
        // after them. With two listeners the first connection is in slot 3.
        watched.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < listenCount; ++i)
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // An interrupted poll is simply repeated with a newly built list.
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;

        if (watched[0].revents) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // End of input ends the program, so a test can stop it by closing the pipe.
            if (n <= 0) return 0;
            input.append(buffer, size_t(n));
            // A read may end in the middle of a line or bring several. "sa" followed by
            // "ve\ndie\n" gives "save" and then "die", and an unfinished rest waits in `input`.
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
                const std::string command = input.substr(0, end);
                for (SmsConn client : clients) {
                    if (command == "save") SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                    if (command == "die") SmsDie(client);
                }
            }
        }
        for (int i = 0; i < listenCount; ++i) {
            if (!watched[size_t(1 + i)].revents) continue;
            IceAcceptStatus accepted;
            IceConn connection = IceAcceptConnection(listeners[i], &accepted);
            if (!connection) continue;
            IceConnectStatus status;
            // Accepting only starts the ICE handshake. Messages are processed until it has
            // succeeded or failed, and only a successful connection is kept.
            while ((status = IceConnectionStatus(connection)) == IceConnectPending)
                if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) break;
            if (status == IceConnectAccepted)
                connections.push_back(connection);
            else
                IceCloseConnection(connection);
        }
        // Processing a message may close a connection; the ones polled are looked up again.
        const std::vector<IceConn> polled = connections;
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!watched[size_t(1 + listenCount) + i].revents) continue;
            bool open = false;
            for (IceConn connection : connections)
                open = open || connection == polled[i];
            // An I/O error means the client went away without the closing message, so
            // closeConnection did not run and its cleanup is done here. The line printed is "lost"
            // instead of "closed".
            if (open && IceProcessMessages(polled[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                // A connection that never registered has no entry here, and then only the ICE
                // connection is dropped.
                for (size_t c = 0; c < clients.size(); ++c)
                    if (SmsGetIceConnection(clients[c]) == polled[i]) {
                        SmsCleanUp(clients[c]);
                        clients.erase(clients.begin() + long(c));
                        break;
                    }
                dropConnection(polled[i]);
                say("lost");
            }
        }
    }
}
