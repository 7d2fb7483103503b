// SPDX-License-Identifier: Apache-2.0
#include "audit/Redaction.h"

#include "audit/SecretMask.h"

#include <gtest/gtest.h>

#include <ctime>

namespace bram
{

using namespace Qt::StringLiterals;

TEST(Redaction, masksByTheFourRules)
{
    const QString botToken = u"123456789:AbCdEfGhIjKlMnOpQrStUvWxYz0123"_s;
    const struct {
        QString text;
        QString expected;
    } rows[] = {
        {u""_s, u""_s},
        {u"nothing to hide"_s, u"nothing to hide"_s},
        {u"x "_s + botToken + u" y"_s, u"x [REDACTED_BOT_TOKEN] y"_s},
        {u"https://host/bot"_s + botToken + u"/getMe"_s,
         u"https://host/bot"_s + botToken + u"/getMe"_s},
        {u"12345:AbCdEfGhIjKlMnOpQrStUvWxYz0123"_s, u"12345:AbCdEfGhIjKlMnOpQrStUvWxYz0123"_s},
        {u"Authorization: BEARER \t abc.D-e_f rest"_s,
         u"Authorization: BEARER \t [REDACTED] rest"_s},
        {u"password: hunter2"_s, u"password=[REDACTED]"_s},
        {u"token=abcsdef"_s, u"token=[REDACTED]"_s},
        {u"token=abcSdef or"_s, u"token=[REDACTED] or"_s},
        {u"API-Key = a b c, api_key:x;apikey=y"_s,
         u"API-Key=[REDACTED], api_key=[REDACTED];apikey=[REDACTED]"_s},
        {u"secret='x'"_s, u"secret='[REDACTED]'"_s},
        {u"passwd=a\\b"_s, u"passwd=[REDACTED]"_s},
        {u"tokens=abc mytoken=abc"_s, u"tokens=[REDACTED] mytoken=[REDACTED]"_s},
        {u"BRACKWEN_GATEWAY_TOKEN = abc\nnext"_s, u"BRACKWEN_GATEWAY_TOKEN = [REDACTED]"_s},
        {u"brackwen_x_password_y=abc\"def"_s, u"brackwen_x_password_y=[REDACTED]"_s},
        {u"BRACKWEN_GATEWAY_URL=ws://a"_s, u"BRACKWEN_GATEWAY_URL=ws://a"_s},
        {u"비밀 password=가나다"_s, u"비밀 password=[REDACTED]"_s},
        {u"비token=abc"_s, u"비token=[REDACTED]"_s},
        {u"password=a, token=b, bearer c"_s,
         u"password=[REDACTED], token=[REDACTED], bearer [REDACTED]"_s},
        // Half a surrogate pair must not switch the masking off.
        {QString(QChar(0xd800)) + u" token=abc"_s, u"\ufffd token=[REDACTED]"_s},
        {u"token=abc🚀"_s, u"token=[REDACTED]"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(redacted(row.text), row.expected) << qPrintable(row.text);
    }
}

TEST(Redaction, masksWhatLooksLikeASecret)
{
    const QString key = u"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"_s;
    const struct {
        QString text;
        QString expected; ///< with # for the mask
    } rows[] = {
        {u"OPENAI_API_KEY=sk-live-1 python3 run.py"_s, u"OPENAI_API_KEY=# python3 run.py"_s},
        {u"PGPASSWORD=hunter22 psql -h db"_s, u"PGPASSWORD=# psql -h db"_s},
        {u"export DB_PASS='a b'c DB_PWD=\"x\\\"y\" PATH=/bin"_s,
         u"export DB_PASS=# DB_PWD=\"#\" PATH=/bin"_s},
        {u"tool --token=sk-abc123 --token x --password \"s3 cr3t\" --verbose"_s,
         u"tool --token=# --token # --password \"#\" --verbose"_s},
        {u"tool --api-key k1 --secret 's' -password p --key-file f --monkey m"_s,
         u"tool --api-key # --secret '#' -password # --key-file f --monkey m"_s},
        {u"tool --password-stdin host --token --json"_s,
         u"tool --password-stdin host --token --json"_s},
        {u"curl -u bob:pw https://host"_s, u"curl -u # https://host"_s},
        {u"curl -ubob:pw --user 'al:p w' --proxy-user=c:d x"_s,
         u"curl -u# --user '#' --proxy-user=# x"_s},
        {u"docker run -u 1000:1000 -u root"_s, u"docker run -u 1000:1000 -u root"_s},
        {u"psql postgres://bob:pw@host:5432/db?x=1"_s, u"psql postgres://#@host:5432/db?x=1"_s},
        {u"git clone https://abc@host/r ssh://git@host/r amqp://u:p/q@h/v"_s,
         u"git clone https://#@host/r ssh://git@host/r amqp://#@h/v"_s},
        {u"curl http://host:80/a@b ws://[::1]:18/x"_s,
         u"curl http://host:80/a@b ws://[::1]:18/x"_s},
        {u"curl -H \"X-Api-Key: s3cr3tkey\" -H 'Authorization: Basic dTpw' https://h"_s,
         u"curl -H \"X-Api-Key=#\" -H 'Authorization: Basic #' https://h"_s},
        {u"curl -H 'Cookie: a=b; c=d' -H 'Authorization: Bearer ab+cd/e==' h"_s,
         u"curl -H 'Cookie: #' -H 'Authorization: Bearer #' h"_s},
        {u"{\"password\": \"a b\", \"user\": \"bob\"}"_s,
         u"{\"password\": \"#\", \"user\": \"bob\"}"_s},
        {uR"(-d "{\"client_secret\":\"a b\",\"n\":1}")"_s,
         uR"(-d "{\"client_secret\":\"#\",\"n\":1}")"_s},
        {u"mysql -uroot -psecret db; ssh -p22 h"_s, u"mysql -uroot -p# db; ssh -p22 h"_s},
        {u"sshpass -p pw ssh -p 22 h"_s, u"sshpass -p # ssh -p 22 h"_s},
        {u"use ghp_"_s + key + u", AKIAABCDEFGHIJKLMNOP and glpat-"_s + key, u"use #, # and #"_s},
        {u"eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbg-x done"_s, u"# done"_s},
        {u"a -----BEGIN RSA PRIVATE KEY-----\nMII\n-----END RSA PRIVATE KEY----- z"_s, u"a # z"_s},
        {u"token=pa,ssword x"_s, u"token=# x"_s},
        {u"ls -la ~/keys; make KEYBOARD"_s, u"ls -la ~/keys; make KEYBOARD"_s},
        {u"the address http://h is wrong: no host"_s, u"the address http://h is wrong: no host"_s},
    };
    for (const auto &row : rows) {
        const QString expected = QString(row.expected).replace(u'#', u"[REDACTED]"_s);
        EXPECT_EQ(redacted(row.text), expected) << qPrintable(row.text);
        EXPECT_EQ(withSecretsMasked(expected), expected) << qPrintable(row.text);
    }
}

TEST(Redaction, takesTimeInProportionToTheText)
{
    for (const QString &bait :
         {u"a_key=\""_s, u"x_key=\\\""_s, u"-u="_s, u"-u=a:"_s, u"://a:b/"_s, u"://"_s, u"eyJ-"_s,
          u"sk-"_s, u"[REDACTED],a="_s, u"[REDACTED"_s, u"token=a,"_s, u"-----BEGIN PRIVATE KEY"_s,
          u"cookie: "_s, u"a_key=b'"_s, u"--token "_s, u"mysql -p"_s}) {
        const std::clock_t before = std::clock();
        redacted(bait.repeated(100'000 / bait.size()));
        EXPECT_LT((std::clock() - before) / CLOCKS_PER_SEC, 3) << qPrintable(bait);
    }
}

TEST(Redaction, aTextThatTheRulesCannotGoThroughIsWithheldAsAWhole)
{
    const QString name = u"BRACKWEN_TOKEN"_s;
    const QString secret = u" BRACKWEN_TOKEN=hunter2"_s;
    EXPECT_EQ(redacted(name.repeated(20) + secret),
              name.repeated(20) + u" BRACKWEN_TOKEN=[REDACTED]"_s);
    // Also when it gives up only after some matches.
    for (const QString &before : {QString(), u"password=a, "_s, u"BRACKWEN_X_TOKEN=a, "_s}) {
        EXPECT_EQ(redacted(before + name.repeated(2000) + secret), u"[REDACTED]"_s);
    }
}

} // namespace bram
