/*
 * Answers account, WeChat and QQ sign-ins for a test server, and draws the pages and code pictures
 * they lead to. install gives the server a fresh State, sets the answers of the three sign-in
 * paths and publishes the pages as downloads. The setters and the answers then meet in that State,
 * found by the server's address: a setter changes it, and the next request on a server thread
 * reads it under its mutex. Settings made before install are lost, because install puts a new
 * State in place. User payloads start from the built-in login answer, with fields replaced for the
 * two demo accounts.
 */
#include "standin/StandinSignIn.h"

#include "Platform/Json/Json.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <memory>

namespace StandinSignIn {
namespace {

// What one server remembers between requests. The mutex guards the other fields, since setters run
// on a test's thread and answers on the server's threads. polls counts the status polls of each
// ticket.
struct State {
    QMutex mutex;
    int confirmAfter = 1;
    int issued = 0;
    bool accountsOnly = false;
    QHash<QString, int> polls;
};

// Guards the map only, not the States in it. No function here holds it together with a State's
// mutex, so the two cannot deadlock; keep it so.
QMutex g_statesMutex;
QHash<const StandinServer*, std::shared_ptr<State>> g_states;

// Makes a State with the default values on first use. The reference s points into the hash and
// another insertion may move it, so it is used only under the lock; the caller gets its own shared
// pointer, which stays valid when install replaces the entry.
std::shared_ptr<State> stateOf(const StandinServer& server) {
    QMutexLocker lock(&g_statesMutex);
    std::shared_ptr<State>& s = g_states[&server];
    if (!s) s = std::make_shared<State>();
    return s;
}

QString rootOf(const StandinServer& server) {
    QString base = server.baseUrl();
    if (base.endsWith(QLatin1String("api/"))) base.chop(4);
    return base;
}

// A picture in the manner of a QR code: the three finder squares and modules
// drawn from a digest of the ticket, so each ticket has its own image.
QByteArray qrPicture(const QString& ticket) {
    // Sizes in modules, except scale, which is pixels per module: the picture is (25 + 2 * 2) * 8
    // = 232 pixels wide and high.
    constexpr int modules = 25, scale = 8, quiet = 2;
    // Two SHA-512 digests give 128 bytes, or 1024 bits. Outside the three 8 by 8 corners there are
    // 625 - 192 = 433 modules to fill, so one digest of 512 bits would do for this size and the
    // second leaves room for a larger one.
    const QByteArray bits = QCryptographicHash::hash(ticket.toUtf8(), QCryptographicHash::Sha512) +
                            QCryptographicHash::hash(ticket.toUtf8() + "#", QCryptographicHash::Sha512);
    QImage image((modules + 2 * quiet) * scale, (modules + 2 * quiet) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    auto cell = [&](int x, int y) {
        p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    };
    // Draws a 7 by 7 square with its top left module at (ox, oy): a black ring one module wide, a
    // white ring inside it and a black 3 by 3 core.
    auto finder = [&](int ox, int oy) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (ring || core) cell(ox + x, oy + y);
            }
    };
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    int bit = 0;
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            // The corners left out are 8 modules wide, one more than the finder, so a white line
            // parts each finder from the data. On the right that is column 17, beside the finder's
            // columns 18 to 24.
            const bool inFinder =
                (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            if (inFinder) continue;
            // Counts only the modules outside the corners. Bits are read lowest first: bit 10 is
            // in byte 1 under the mask 4. The remainder keeps the index inside the digest if
            // modules grows.
            const int i = bit++ % (bits.size() * 8);
            if (bits.at(i / 8) & (1 << (i % 8))) cell(x, y);
        }
    // Painting has to end before the image is read for saving.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Puts title and body in as HTML, so callers escape any data themselves. bodyAttributes follows
// the word "body" directly and must begin with a space. The single arg call with three texts fills
// the places in one pass, so a "%1" inside the body or the user's JSON is left as it is.
QByteArray page(const QString& title, const QString& body, const QString& bodyAttributes = QString()) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:sans-serif;background:#f5f7fa;text-align:center;padding-top:120px}"
               "a{display:inline-block;padding:10px 28px;background:#12b7f5;color:#fff;border-radius:4px;"
               "text-decoration:none}</style></head><body%3>%2</body></html>")
        .arg(title, body, bodyAttributes)
        .toUtf8();
}

// Links between these pages are bare file names, resolved beside the current page:
// "qqlogin-authorize.html" on web/qqlogin.html leads to web/qqlogin-authorize.html, the name of
// kQQStepPage. Renaming a page constant means changing the link or redirect that names it too.
void publishQQPages(StandinServer& server) {
    StandinDownload login;
    login.contentType = "text/html; charset=utf-8";
    // The flow goes through a page of its own before the signed-in page, as the real one does.
    login.data =
        page(QStringLiteral("QQ登录"),
             QStringLiteral("<h2>QQ帐号登录</h2><p><a id=\"authorize\" href=\"qqlogin-authorize.html\">"
                            "授权并登录</a></p>"));
    server.addDownload(kQQLoginPage, login);

    // Copied for its content type; the data is replaced.
    StandinDownload step = login;
    step.data = page(QStringLiteral("QQ授权"), QStringLiteral("<p>正在授权…</p><script>"
                                                              "setTimeout(function(){location.href="
                                                              "'qqlogin-done.html'},200)</script>"));
    server.addDownload(kQQStepPage, step);

    StandinDownload done = login;
    // The user is fixed into the page at publishing time, unlike the login answer, which is made
    // anew for each request.
    const QVariantMap user = defaultAnswerOf(server, QStringLiteral("login")).value("quorvel_data").toMap();
    QString json = QString::fromUtf8(Json::write(user));
    // Published before the server listens: its own addresses go in relative.
    if (server.port() <= 0) json.replace(rootOf(server), QStringLiteral("/"));
    // The JSON is full of double quotes, which would end the attribute early; escaped as &quot;
    // they come back whole when the page is parsed.
    done.data = page(QStringLiteral("登录成功"), QStringLiteral("<p>登录成功</p>"),
                     QStringLiteral(" PersonLoginData=\"%1\"").arg(json.toHtmlEscaped()));
    server.addDownload(kQQDonePage, done);

    StandinDownload redirect;
    redirect.httpStatus = 302;
    redirect.location = "wxlogin-code.html";
    server.addDownload(kWechatWebLogin, redirect);
    StandinDownload code = login;
    code.data =
        page(QStringLiteral("微信登录"),
             QStringLiteral("<h3>微信登录</h3><img class=\"lightBorder\" src=\"/files/%1\" width=\"200\">"
                            "<p><a id=\"confirm\" href=\"wxlogin-done.html\">确认登录</a></p>")
                 .arg(kWechatWebCode));
    server.addDownload(kWechatWebCodePage, code);
    StandinDownload codeImage;
    codeImage.data = qrPicture(QStringLiteral("wx-web-login"));
    codeImage.contentType = "image/png";
    server.addDownload(kWechatWebCode, codeImage);
    // The same page under a second name, so both web logins end with the same user.
    StandinDownload wechatDone = done;
    server.addDownload(kWechatWebDonePage, wechatDone);

    StandinDownload agreement = login;
    agreement.data =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>用户协议</title></head>"
            "<body style=\"font-family:sans-serif;padding:16px;color:#333\"><h3>用户协议</h3>"
            "<p>欢迎使用本软件。注册即表示您同意以下条款：</p><ol><li>会员字体仅供本人在授权范围内使用；</li>"
            "<li>试用会员到期后自动失效；</li><li>请勿将账号转借他人。</li></ol></body></html>")
            .toUtf8();
    server.addDownload(kAgreementPage, agreement);
}

}  // namespace

// Values below 1 count as 1. Clearing the counts makes tickets already polled start again: with 3,
// a ticket waits at its next two polls and is confirmed at the third.
void setConfirmAfterPolls(StandinServer& server, int polls) {
    std::shared_ptr<State> state = stateOf(server);
    QMutexLocker lock(&state->mutex);
    state->confirmAfter = qMax(1, polls);
    state->polls.clear();
}

void setAccountsOnly(StandinServer& server, bool only) {
    std::shared_ptr<State> state = stateOf(server);
    QMutexLocker lock(&state->mutex);
    state->accountsOnly = only;
}

bool accountsOnly(const StandinServer& server) {
    std::shared_ptr<State> state = stateOf(server);
    QMutexLocker lock(&state->mutex);
    return state->accountsOnly;
}

int ticketsIssued(const StandinServer& server) {
    std::shared_ptr<State> state = stateOf(server);
    QMutexLocker lock(&state->mutex);
    return state->issued;
}

QString pageUrl(const StandinServer& server, const QString& name) {
    return rootOf(server) + QStringLiteral("files/") + name;
}

// Starts from the built-in user and overwrites the fields that tell the accounts apart; fields not
// named here stay equal to the first user's. kSecondToken has to be the token here, as the login
// answer recognises this user by it.
QVariantMap secondUser(const StandinServer& server) {
    QVariantMap user = defaultAnswerOf(server, QStringLiteral("login")).value("quorvel_data").toMap();
    user.insert(QStringLiteral("uid"), 10087);
    user.insert(QStringLiteral("token"), kSecondToken);
    user.insert(QStringLiteral("uname"), kSecondAccount);
    user.insert(QStringLiteral("nick_name"), QStringLiteral("青柠"));
    user.insert(QStringLiteral("email"), QStringLiteral("qingning@example.com"));
    user.insert(QStringLiteral("phone"), QStringLiteral("13900139000"));
    user.insert(QStringLiteral("telephone"), QStringLiteral("13900139000"));
    user.insert(QStringLiteral("head"), rootOf(server) + QStringLiteral("img/avatar/10087.png"));
    return user;
}

void install(StandinServer& server) {
    // The answers keep this plain pointer. The server cannot be copied or moved, so its address
    // holds for as long as it lives.
    StandinServer* s = &server;
    // A new server may take the address of an old one: it starts afresh.
    std::shared_ptr<State> state = std::make_shared<State>();
    {
        QMutexLocker lock(&g_statesMutex);
        g_states[&server] = state;
    }

    server.setDefaultAnswer(QStringLiteral("login"), [s](const StandinRequest& request) {
        QVariantMap answer = defaultAnswerOf(*s, QStringLiteral("login"));
        const QString name = request.form.value(QStringLiteral("name")).toString();
        const QString password = request.form.value(QStringLiteral("password")).toString();
        const QString token = request.form.value(QStringLiteral("token")).toString();
        const bool known = name == kDemoAccount || name == kSecondAccount;
        // An empty name means a sign-in by token; with a name given, the token is not looked at. A
        // token of neither account passes unless accountsOnly is set, but an empty or expired one
        // is refused either way.
        if (name.isEmpty()) {
            const bool accountToken = token == kFirstToken || token == kSecondToken;
            if (token.isEmpty() || token == kExpiredToken || (!accountToken && accountsOnly(*s)))
                return StandinServer::envelope(QVariantMap(), 122, QStringLiteral("登录已过期，请重新登录"));
        } else if ((name == kDemoAccount && password != kDemoPassword) ||
                   (name == kSecondAccount && password != kSecondPassword) || (!known && accountsOnly(*s))) {
            return StandinServer::envelope(QVariantMap(), kWrongPassword, QStringLiteral("账号或密码错误"));
        }
        // Reached only after the checks above, so the password has been compared by now.
        if (name == kSecondAccount || (name.isEmpty() && token == kSecondToken)) {
            answer.insert(QStringLiteral("quorvel_data"), secondUser(*s));
            return answer;
        }
        if (name == kDemoAccount) {
            QVariantMap user = answer.value(QStringLiteral("quorvel_data")).toMap();
            user.insert(QStringLiteral("uname"), kDemoAccount);
            user.insert(QStringLiteral("nick_name"), QStringLiteral("演示账号"));
            // The demo account holds a licence: its certificate has an address.
            user.insert(QStringLiteral("vqk_auth"), rootOf(*s) + QStringLiteral("web/vqk/auth"));
            answer.insert(QStringLiteral("quorvel_data"), user);
        }
        return answer;
    });

    // Captures the State itself, the same object the setters find through the map until install
    // runs again.
    server.setDefaultAnswer(QStringLiteral("getWxQrCode"), [s, state](const StandinRequest&) {
        int n = 0;
        {
            QMutexLocker lock(&state->mutex);
            n = ++state->issued;
        }
        // Padded to four digits: the first ticket is "wx-ticket-0001", and the 10000th simply
        // grows to five digits.
        const QString ticket = QStringLiteral("wx-ticket-%1").arg(n, 4, 10, QChar('0'));
        const QString name = QStringLiteral("wxqr/%1.png").arg(ticket);
        StandinDownload image;
        image.data = qrPicture(ticket);
        image.contentType = "image/png";
        // Registered before the answer goes out, so the picture is there when the client follows
        // the url.
        s->addDownload(name, image);
        return StandinServer::envelope(
            QVariantMap{{QStringLiteral("ticket"), ticket}, {QStringLiteral("url"), pageUrl(*s, name)}});
    });

    server.setDefaultAnswer(QStringLiteral("checkWxLogin"), [s, state](const StandinRequest& request) {
        const QString ticket = request.form.value(QStringLiteral("ticket")).toString();
        bool confirmed = false;
        {
            QMutexLocker lock(&state->mutex);
            // An empty ticket is not counted and waits for ever. The count keeps rising after
            // confirmation, so later polls of a confirmed ticket are confirmed too.
            confirmed = !ticket.isEmpty() && ++state->polls[ticket] >= state->confirmAfter;
        }
        if (!confirmed) {
            // The service names the poll's tag in its waiting answer too: the client stays silent on it.
            QVariantMap waiting =
                StandinServer::envelope(QVariantMap(), kTicketWaiting, QStringLiteral("等待扫码"));
            waiting.insert(QStringLiteral("tag"), QStringLiteral("147"));
            return waiting;
        }
        const QVariantMap user = defaultAnswerOf(*s, QStringLiteral("login")).value("quorvel_data").toMap();
        return StandinServer::envelope(QVariantMap{{QStringLiteral("userinfo"), user}});
    });

    publishQQPages(server);
}

}  // namespace StandinSignIn
