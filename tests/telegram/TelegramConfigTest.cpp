// SPDX-License-Identifier: Apache-2.0
#include "telegram/TelegramConfigChoice.h"
#include "telegram/TelegramEndpoint.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bram
{

using namespace Qt::StringLiterals;

namespace
{
using Variables = QMap<QString, QString>;

Environment environmentOf(const Variables &variables)
{
    return Environment().overriddenBy(variables);
}

QJsonObject object(const char *json)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

/// The platform polls bot "1:a" itself, and lists chat 7.
const char *const ownChannel
    = R"({"channels":{"telegram":{"enabled":true,"botToken":"1:a","approvalsChatId":7}}})";

constexpr auto polling = TelegramMode::Polling;
constexpr auto commands = TelegramMode::PublishOnlyCommandPolling;
constexpr auto safe = TelegramMode::PublishOnlySafe;
} // namespace

TEST(TelegramConfig, WhatTheFileSays)
{
    const auto fallback = telegramConfigFallback(object(R"({
        "bindings": [
            {"agentId": " main ", "match": {"channel": " telegram ", "peer": {"id": "-100200"}}},
            {"agentId": "side", "match": {"channel": "telegram", "peer": {"id": -100200}}},
            {"agentId": "main", "match": {"channel": "Telegram", "peer": {"id": 1}}},
            {"agentId": "  ", "match": {"channel": "telegram", "peer": {"id": 2}}},
            {"agentId": 5, "match": {"channel": "telegram", "peer": {"id": 3}}},
            {"agentId": "main", "match": {"channel": "telegram", "peer": 4}},
            {"agentId": "main", "match": {"channel": "telegram", "peer": {"id": "9223372036854775808"}}},
            "main"
        ],
        "channels": {"telegram": {
            "enabled": "yes", "botToken": " 123:abc\n", "approvalsChatId": "42",
            "allowSharedBotPolling": "off", "allowSharedPolling": 1,
            "allowFrom": [5, "6", "*", null, 1.5],
            "groups": {"-77": {}, "*": {}, "+8": {}}
        }}})"));
    EXPECT_EQ(fallback.token, u"123:abc"_s);
    EXPECT_EQ(fallback.channelToken, fallback.token);
    EXPECT_EQ(fallback.chatIds, (QSet<qint64> {-100200, 42, 5, 6, -77, 8}));
    EXPECT_EQ(fallback.chatAgentMap,
              (QMap<qint64, QSet<QString>> {{-100200, {u"main"_s, u"side"_s}}}));
    EXPECT_TRUE(fallback.channelEnabled);
    EXPECT_TRUE(fallback.allowSharedBotPolling);

    for (const char *odd :
         {"{}", R"({"channels": [], "bindings": {}})", R"({"channels": {"telegram": "on"}})",
          R"({"channels": {"telegram": {"botToken": " ", "enabled": "perhaps", "allowFrom": 5,
                                        "groups": [1], "allowSharedBot": "2"}}})"}) {
        EXPECT_EQ(telegramConfigFallback(object(odd)), TelegramConfigFallback()) << odd;
    }
}

TEST(TelegramConfig, TheFirstReadableFileCounts)
{
    QTemporaryDir home;
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QFile::WriteOnly));
        file.write(content);
    };
    const QString first = home.filePath(u"first.json"_s);
    ASSERT_TRUE(QDir(home.path()).mkpath(u".brackwen"_s));
    write(home.filePath(u".brackwen/brackwen.json"_s), ownChannel);
    const BrackwenConfig files(environmentOf({{u"BRACKWEN_CONFIG"_s, first}}),
                               {.homeFolder = home.path(),
                                .userDatabaseHome = {},
                                .loginName = {},
                                .usersFolder = home.path()});
    write(first, "[1]");
    ASSERT_TRUE(loadTelegramConfigFromBrackwen(files));
    EXPECT_EQ(loadTelegramConfigFromBrackwen(files)->token, u"1:a"_s);
    write(first, "{}");
    EXPECT_EQ(loadTelegramConfigFromBrackwen(files), TelegramConfigFallback());
}

TEST(TelegramConfig, TokenChatsAndMode)
{
    const QString token = u"BRACKWEN_TELEGRAM_BOT_TOKEN"_s;
    const QString otherToken = u"TELEGRAM_BOT_TOKEN"_s;
    const QString chats = u"BRACKWEN_TELEGRAM_CHAT_ID"_s;
    const QString otherChats = u"TELEGRAM_CHAT_ID"_s;
    const QString allow = u"BRACKWEN_TELEGRAM_ALLOW_SHARED_BOT"_s;
    const QString allowPolling = u"BRACKWEN_TELEGRAM_ALLOW_SHARED_BOT_POLLING"_s;
    const QString commandPolling = u"BRACKWEN_TELEGRAM_COMMAND_POLLING"_s;
    const QString otherCommandPolling = u"BRACKWEN_TELEGRAM_ENABLE_PUBLISH_ONLY_COMMAND_POLLING"_s;
    using Source = TelegramTokenSource;
    const char *const noFile = nullptr;
    const struct {
        const char *what;
        Variables variables;
        const char *stored;
        const char *file;
        bool isAllowedInSettings;
        Source source;
        std::optional<TelegramMode> mode;
        QString token;
        QList<qint64> chats;
    } rows[] = {
        {"nothing", {}, nullptr, noFile, false, Source::Missing, {}, {}, {}},
        {"no chat", {{token, u"1:a"_s}}, nullptr, noFile, false, Source::Environment, {}, {}, {}},
        {"no token",
         {},
         nullptr,
         R"({"bindings":[{"agentId":"a","match":{"channel":"telegram",
            "peer":{"id":1}}}]})",
         false,
         Source::Missing,
         {},
         {},
         {}},
        {"blank names do not count",
         {{token, u"  "_s},
          {otherToken, u" 2:b "_s},
          {chats, u" "_s},
          {otherChats, u"123; -100200,word  456"_s}},
         "3:c",
         noFile,
         false,
         Source::Environment,
         polling,
         u"2:b"_s,
         {-100200, 123, 456}},
        {"chats of the file without any in the environment",
         {{chats, u"none"_s}},
         " 3:c\n",
         ownChannel,
         false,
         Source::Keychain,
         polling,
         u"3:c"_s,
         {7}},
        {"the second list only without the first",
         {{chats, u"word"_s}, {otherChats, u"5"_s}},
         "3:c",
         ownChannel,
         false,
         Source::Keychain,
         polling,
         u"3:c"_s,
         {7}},
        {"the platform's own bot",
         {},
         " ",
         ownChannel,
         false,
         Source::BrackwenConfig,
         safe,
         u"1:a"_s,
         {7}},
        {"the same token from elsewhere",
         {{chats, u"9"_s}},
         "1:a",
         ownChannel,
         false,
         Source::Keychain,
         safe,
         u"1:a"_s,
         {9}},
        {"allowed in the environment",
         {{allow, u"yes"_s}},
         nullptr,
         ownChannel,
         false,
         Source::BrackwenConfig,
         polling,
         u"1:a"_s,
         {7}},
        {"allowed in the other variable",
         {{allow, u"no"_s}, {allowPolling, u"On"_s}},
         nullptr,
         ownChannel,
         false,
         Source::BrackwenConfig,
         polling,
         u"1:a"_s,
         {7}},
        {"allowed in the settings, commands make no difference",
         {{commandPolling, u"on"_s}},
         nullptr,
         ownChannel,
         true,
         Source::BrackwenConfig,
         polling,
         u"1:a"_s,
         {7}},
        {"commands",
         {{commandPolling, u"1"_s}},
         nullptr,
         ownChannel,
         false,
         Source::BrackwenConfig,
         commands,
         u"1:a"_s,
         {7}},
        {"commands, first name",
         {{otherCommandPolling, u"y"_s}, {commandPolling, u"off"_s}},
         nullptr,
         ownChannel,
         false,
         Source::BrackwenConfig,
         commands,
         u"1:a"_s,
         {7}},
        {"a channel that is off",
         {},
         nullptr,
         R"({"channels":{"telegram":{"botToken":"1:a","approvalsChatId":7}}})",
         false,
         Source::BrackwenConfig,
         polling,
         u"1:a"_s,
         {7}},
        {"allowed in the file",
         {},
         nullptr,
         R"({"channels":{"telegram":{"enabled":true,
            "botToken":"1:a","allowFrom":[7],"allowSharedBot":"true"}}})",
         false,
         Source::BrackwenConfig,
         polling,
         u"1:a"_s,
         {7}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TelegramConfigSources sources;
        sources.environment = environmentOf(row.variables);
        if (row.stored != nullptr) {
            sources.storedToken = QString::fromUtf8(row.stored);
        }
        if (row.file != nullptr) {
            sources.fallback = telegramConfigFallback(object(row.file));
        }
        sources.allowSharedBotPollingOverride = row.isAllowedInSettings;
        const auto choice = telegramConfig(sources);
        EXPECT_EQ(choice.tokenSource, row.source);
        ASSERT_EQ(choice.config.has_value(), row.mode.has_value());
        if (choice.config) {
            EXPECT_EQ(choice.config->mode(), *row.mode);
            EXPECT_EQ(choice.config->enableCommandPollingInPublishOnly, row.mode == commands);
            EXPECT_EQ(choice.config->token, row.token);
            EXPECT_EQ(choice.config->chatIds, row.chats);
            EXPECT_FALSE(choice.config->dryRun);
        }
    }
}

TEST(TelegramConfig, ChatsOfTheEnvironmentKeepTheirBindings)
{
    TelegramConfigSources sources;
    sources.environment = environmentOf({{u"TELEGRAM_BOT_TOKEN"_s, u"1:a"_s},
                                         {u"TELEGRAM_CHAT_ID"_s, u"1,2"_s},
                                         {u"BRACKWEN_TELEGRAM_DRY_RUN"_s, u"true"_s}});
    sources.fallback = TelegramConfigFallback();
    sources.fallback->chatIds = {2, 3};
    sources.fallback->chatAgentMap = {{2, {u"a"_s}}, {3, {u"b"_s}}};
    const auto config = telegramConfig(sources).config;
    ASSERT_TRUE(config);
    EXPECT_EQ(config->chatAgentMap, (QMap<qint64, QSet<QString>> {{2, {u"a"_s}}}));
    EXPECT_EQ(bridgeModeLogLines(config),
              QStringList(u"[Brackwen][Telegram] bridge enabled (polling) chats=1,2 dryRun=1"_s));
    EXPECT_FALSE(bridgeModeLogLines(config).join(u'\n').contains(u"1:a"_s));
}

TEST(TelegramConfig, RulesOfChatsNeverGiveMoreThanIsWritten)
{
    using Right = ChatRight;
    const std::optional<QSet<qint64>> all;
    const QSet<qint64> nobody;
    const auto inFile = [](const QString &field, const QString &value) {
        return uR"({"channels":{"telegram":{"%1":%2}}})"_s.arg(field, value);
    };
    const QString senders = u"BRACKWEN_TELEGRAM_SENDERS"_s;
    const QString rights = u"BRACKWEN_TELEGRAM_RIGHTS"_s;
    const struct {
        Variables variables;
        QString file;
        ChatRules ofPerson; ///< chat 501
        ChatRules ofGroup; ///< chat -42
        bool isClear;
    } rows[] = {
        {{}, u"{}"_s, {}, {}, true},
        {{{senders, u"501: 77 ,78;-42:77;"_s}, {rights, u" -42:Deny;501:once"_s}},
         u"{}"_s,
         {QSet<qint64> {77, 78}, Right::AllowOnce},
         {QSet<qint64> {77}, Right::Deny},
         true},
        {{{senders, u"-42:77"_s}, {rights, u"7:deny; -42:always"_s}},
         u"{}"_s,
         {},
         {QSet<qint64> {77}},
         true},
        {{{senders, u";"_s}}, u"{}"_s, {nobody}, {nobody}, false},
        {{{senders, u"501:77,mina"_s}, {rights, u"501:all"_s}},
         u"{}"_s,
         {nobody, Right::Deny},
         {},
         false},
        {{{senders, u"501:"_s}}, u"{}"_s, {nobody}, {}, false},
        {{{senders, u"501"_s}}, u"{}"_s, {nobody}, {}, false},
        {{{senders, u"me:77;501:78"_s}, {rights, u"deny"_s}},
         u"{}"_s,
         {QSet<qint64> {78}, Right::Deny},
         {nobody, Right::Deny},
         false},
        {{{senders, u"501:77;501:78"_s}, {rights, u"501:deny;501:always"_s}},
         u"{}"_s,
         {nobody, Right::Deny},
         {},
         false},
        {{},
         inFile(u"approvalsSenders"_s, uR"({"501":[77,"78"],"-42":77})"_s),
         {QSet<qint64> {77, 78}},
         {QSet<qint64> {77}},
         true},
        {{{senders, u"501:1"_s}},
         inFile(u"approvalsSenders"_s, uR"({"-42":[]})"_s),
         {QSet<qint64> {1}},
         {},
         true},
        {{}, inFile(u"approvalsSenders"_s, uR"({"-42":[]})"_s), {}, {nobody}, true},
        {{}, inFile(u"approvalsSenders"_s, uR"({"-42":[null]})"_s), {}, {nobody}, false},
        {{}, inFile(u"approvalsSenders"_s, u"[77]"_s), {nobody}, {nobody}, false},
        {{},
         inFile(u"approvalsRights"_s, uR"({"-42":"once","501":7})"_s),
         {all, Right::Deny},
         {all, Right::AllowOnce},
         false},
        {{},
         inFile(u"approvalsRights"_s, uR"("deny")"_s),
         {all, Right::Deny},
         {all, Right::Deny},
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(row.variables.value(senders) + u' ' + row.file));
        Variables variables = row.variables;
        variables.insert(u"TELEGRAM_BOT_TOKEN"_s, u"1:a"_s);
        variables.insert(u"TELEGRAM_CHAT_ID"_s, u"501,-42"_s);
        const auto choice = telegramConfig(
            {.environment = environmentOf(variables),
             .fallback = telegramConfigFallback(object(row.file.toUtf8().constData()))});
        ASSERT_TRUE(choice.config);
        EXPECT_EQ(choice.config->rulesOf(501), row.ofPerson);
        EXPECT_EQ(choice.config->rulesOf(-42), row.ofGroup);
        EXPECT_EQ(choice.unreadableRules.isEmpty(), row.isClear);
    }
}

TEST(TelegramConfig, TheTokenGoesNowhereUnencryptedButToThisMachine)
{
    const struct {
        const char *address;
        bool isTaken;
    } rows[] = {
        {"http://127.0.0.1:8081", true},
        {" http://localhost:80/api ", true},
        {"http://[::1]:8081", true},
        {"https://bots.example.org/telegram/", true},
        {"http://bots.example.org", false},
        {"http://127.0.0.1.example.org", false},
        {"http://10.0.0.1:8081", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1:8081", false},
        {"https://", false},
        {"https://me:secret@example.org", false},
        {"https://example.org/?a=b", false},
        {"nonsense", false},
    };
    for (const auto &row : rows) {
        const auto url = telegramApiUrl(
            environmentOf({{u"BRACKWEN_TELEGRAM_API_URL"_s, QString::fromUtf8(row.address)}}));
        EXPECT_EQ(url.has_value(), row.isTaken) << row.address;
        EXPECT_TRUE(url || !url.error().message.contains(u"secret"_s)) << row.address;
    }
    const auto standard = telegramApiUrl({});
    EXPECT_TRUE(standard && standard->scheme() == u"https"_s);
}

} // namespace bram
