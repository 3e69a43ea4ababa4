/*
 * Checks that localPeerIsCurrentUser() accepts a connected local socket whose two ends belong to
 * this process, and rejects an invalid descriptor and an ordinary file.
 */
#include "main/peer_identity.h"
#include "support/test_support.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PeerIdentity, SameUserPeerIsRecognisedOtherDescriptorsAreNot)
{
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath(QStringLiteral("peer.sock"))));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    // The descriptor is read only after the connection stands, since it has no peer before.
    ASSERT_TRUE(client.waitForConnected(3000));
    EXPECT_TRUE(localPeerIsCurrentUser(static_cast<std::intptr_t>(client.socketDescriptor())));

    EXPECT_FALSE(localPeerIsCurrentUser(-1));
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(localPeerIsCurrentUser(static_cast<std::intptr_t>(file.handle()))); // not a socket
}
