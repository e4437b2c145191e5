// Captchas, verification codes and the flows that use them: phone sign-in and binding,
// registration and password reset. Every answer and code is single-use; the control routes give
// tests (and a person trying the application) the answers and codes the service "sent".
#include "DevContext.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

namespace yorb::devservice {

namespace {

// Issues captchas and six-digit codes and spends them in the sign-in, binding, registration and
// password flows. The handlers share one Verification object, while accounts and tokens live in
// the context's state. A flow takes two requests: one stores a code under a scene and target, the
// next must present it for the same pair, which removes it. The control routes read the stored
// answers and codes without using them up.
const QString kApi = QStringLiteral("/v1");
const QString kControl = QStringLiteral("/_control");

// Nothing here expires with time: a captcha stays until a check names its id, a code until it is
// taken or replaced by a newer one.
struct Verification {
  QHash<QString, QString> captchas; // id -> answer
  QString latestCaptchaId;
  QHash<QString, QString> codes; // scene + " " + target -> code
  bool smsNeedsCaptcha = false;
  int nextCaptcha = 1;

  static QString key(const QString& scene, const QString& target) {
    return scene + QLatin1Char(' ') + target.toLower();
  }
  // The number runs from 0 to 999999 and is padded with zeros, so 42 becomes "000042"; codes are
  // compared as text, so the zeros count.
  QString issueCode(const QString& scene, const QString& target) {
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6,
                                                  10, QLatin1Char('0'));
    // Inserting replaces an earlier code for the same key, so after a resend the older code no
    // longer matches.
    codes.insert(key(scene, target), code);
    return code;
  }
  // True once for the code last sent to the target for the scene.
  bool takeCode(const QString& scene, const QString& target, const QString& code) {
    const QString k = key(scene, target);
    // The empty check matters: a key without a code reads as an empty string, which an empty input
    // would otherwise equal. A mismatch returns before the removal, so a mistyped code can be
    // entered again.
    if (code.isEmpty() || codes.value(k) != code) return false;
    codes.remove(k);
    return true;
  }
};

HttpReply badRequest(int code, const QString& msg) {
  return HttpReply::fail(400, code, msg);
}

// International form only: a plus sign and 6 to 15 digits, without spaces or dashes.
bool isPhone(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\+[0-9]{6,15}$"));
  return pattern.match(text).hasMatch();
}

bool isEmail(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}$"));
  return pattern.match(text).hasMatch();
}

// Checks the captcha of a code request: none sent gives 10010, a wrong or used one 10011.
std::optional<HttpReply> captchaRefusal(Verification& v, const Json& body) {
  const QString id = jsonText(body, "captcha_id").trimmed();
  const QString value = jsonText(body, "captcha_value").trimmed();
  if (id.isEmpty() || value.isEmpty())
    return badRequest(codes::kCaptchaRequired, QStringLiteral("captcha required"));
  const auto found = v.captchas.find(id);
  // The comparison comes before the erase, which invalidates the iterator. A wrong answer uses the
  // captcha up as well, so the client has to fetch a new one; a request that lacks the id or value
  // returned earlier and leaves it usable.
  const bool right = found != v.captchas.end() && found.value() == value;
  if (found != v.captchas.end()) v.captchas.erase(found);
  if (!right) return badRequest(codes::kCaptchaIncorrect, QStringLiteral("captcha incorrect"));
  return std::nullopt;
}

} // namespace

// The handlers capture the context by reference, so it must outlive the routes; the verification
// state is kept alive by the handlers themselves.
void registerVerificationRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  auto v = std::make_shared<Verification>();

  routes.add("GET", kApi + "/auth/captcha", [v](const HttpCall&) {
    const QString id = QStringLiteral("cap_%1").arg(v->nextCaptcha++);
    // Four digits with leading zeros, so 7 is stored as "0007" and has to be typed that way.
    const QString answer = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4,
                                                    10, QLatin1Char('0'));
    v->captchas.insert(id, answer);
    v->latestCaptchaId = id;
    // The client gets the answer as a picture inside a data URI, ready to show without a second
    // request.
    const QByteArray png = drawCaptchaPng(answer);
    return HttpReply::ok(Json{{"captcha_id", toStd(id)},
                              {"b64s", "data:image/png;base64," + png.toBase64().toStdString()}});
  });

  routes.add("POST", kApi + "/auth/sms/send", [v](const HttpCall& call) {
    const QString phone = jsonText(call.json, "phone_e164").trimmed();
    const QString scene = jsonText(call.json, "scene");
    if (!call.hasJsonObject() || !isPhone(phone))
      return badRequest(codes::kInvalidInput, QStringLiteral("invalid phone number"));
    if (scene != QLatin1String("login") && scene != QLatin1String("bind"))
      return badRequest(codes::kInvalidInput, QStringLiteral("unknown scene"));
    // Checked after the number and the scene, so a malformed request doesn't cost the client its
    // captcha.
    if (v->smsNeedsCaptcha)
      if (auto refusal = captchaRefusal(*v, call.json)) return *refusal;
    v->issueCode(scene, phone);
    return HttpReply::ok();
  });

  routes.add("POST", kApi + "/auth/send-code", [&context, v](const HttpCall& call) {
    const QString email = jsonText(call.json, "email").trimmed();
    const QString scene = jsonText(call.json, "scene");
    if (!call.hasJsonObject() || !isEmail(email))
      return badRequest(codes::kInvalidInput, QStringLiteral("invalid e-mail address"));
    if (scene == QLatin1String("register")) {
      if (context.state.findByEmail(email))
        return badRequest(codes::kAccountExists, QStringLiteral("e-mail already registered"));
    } else if (scene == QLatin1String("reset")) {
      // The captcha comes before the account lookup, so a request for an unknown address spends it
      // too. Unlike SMS, this scene needs one whatever the control switch says.
      if (auto refusal = captchaRefusal(*v, call.json)) return *refusal;
      if (!context.state.findByEmail(email))
        return badRequest(codes::kNoAccount, QStringLiteral("no account with this e-mail"));
    } else {
      return badRequest(codes::kInvalidInput, QStringLiteral("unknown scene"));
    }
    v->issueCode(scene, email);
    return HttpReply::ok();
  });

  // Sign-in or, for a number no account has, sign-up.
  routes.add("POST", kApi + "/auth/phone/login-code", [&context, v](const HttpCall& call) {
    const QString phone = jsonText(call.json, "phone_e164").trimmed();
    // The body check comes first and short-circuits, so a code is taken only for an object body.
    if (!call.hasJsonObject() ||
        !v->takeCode(QStringLiteral("login"), phone, jsonText(call.json, "code")))
      return badRequest(codes::kCodeInvalid, QStringLiteral("invalid verification code"));
    const DevAccount* account = context.state.findByPhone(phone);
    if (!account) account = &context.state.createAccount(QString(), phone, QString());
    // Accounts sit in a vector, so the id is copied and the account looked up again after minting
    // instead of relying on the earlier pointer.
    const QString id = account->id;
    const DevTokenGrant grant = context.state.mintTokens(id);
    return HttpReply::ok(grantJson(context, grant, *context.state.findById(id)));
  });

  routes.add("POST", kApi + "/users/bind-phone", [&context, v](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString id = account->id;
    const QString phone = jsonText(call.json, "phone_e164").trimmed();
    // The code is spent before the owner is checked: if the number turns out to belong to another
    // account, a further try needs a new code.
    if (!v->takeCode(QStringLiteral("bind"), phone, jsonText(call.json, "code")))
      return badRequest(codes::kCodeInvalid, QStringLiteral("invalid verification code"));
    const DevAccount* owner = context.state.findByPhone(phone);
    // Binding the number the account already has is no conflict and succeeds.
    if (owner && owner->id != id)
      return badRequest(codes::kAccountExists, QStringLiteral("phone number already bound"));
    context.state.setPhone(id, phone);
    return HttpReply::ok();
  });

  routes.add("POST", kApi + "/auth/register", [&context, v](const HttpCall& call) {
    const QString email = jsonText(call.json, "email").trimmed();
    const QString password = jsonText(call.json, "password");
    if (!call.hasJsonObject() || !isEmail(email) || password.isEmpty())
      return badRequest(codes::kInvalidInput, QStringLiteral("email and password are required"));
    // Checked again although the code request did so, since an account may have taken the address
    // in between. Taking the code comes last, so a refusal up to here leaves it valid.
    if (context.state.findByEmail(email))
      return badRequest(codes::kAccountExists, QStringLiteral("e-mail already registered"));
    if (!v->takeCode(QStringLiteral("register"), email, jsonText(call.json, "email_code")))
      return badRequest(codes::kCodeInvalid, QStringLiteral("invalid verification code"));
    const QString id = context.state.createAccount(email, QString(), password).id;
    const DevTokenGrant grant = context.state.mintTokens(id);
    return HttpReply::ok(grantJson(context, grant, *context.state.findById(id)));
  });

  routes.add("POST", kApi + "/auth/reset-password", [&context, v](const HttpCall& call) {
    const QString email = jsonText(call.json, "email").trimmed();
    const QString password = jsonText(call.json, "new_password");
    if (!call.hasJsonObject() || password.isEmpty())
      return badRequest(codes::kInvalidInput, QStringLiteral("new_password is required"));
    const DevAccount* account = context.state.findByEmail(email);
    // An unknown address and a wrong code get the same answer. The null test comes first, so the
    // code is looked up only for an existing account.
    if (!account || !v->takeCode(QStringLiteral("reset"), email, jsonText(call.json, "email_code")))
      return badRequest(codes::kCodeInvalid, QStringLiteral("invalid verification code"));
    context.state.setPassword(account->id, password);
    return HttpReply::ok();
  });

  // The signed-in user's password, with a code mailed to the account's address (scene
  // "password", readable through "/_control/codes").
  routes.add("POST", kApi + "/users/password/email-code", [&context, v](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // An account created by phone sign-up has no address, so it is refused here.
    if (account->email.isEmpty())
      return badRequest(codes::kNoAccount, QStringLiteral("the account has no e-mail address"));
    // The general send-code route refuses the scene "password", so this is the one place that
    // issues such codes.
    v->issueCode(QStringLiteral("password"), account->email);
    return HttpReply::ok();
  });

  routes.add("POST", kApi + "/users/password", [&context, v](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString password = jsonText(call.json, "new_password");
    if (!call.hasJsonObject() || password.isEmpty())
      return badRequest(codes::kInvalidInput, QStringLiteral("new_password is required"));
    // The address comes from the signed-in account, not from the request, so a code mailed to
    // another address doesn't match.
    if (!v->takeCode(QStringLiteral("password"), account->email, jsonText(call.json, "email_code")))
      return badRequest(codes::kCodeInvalid, QStringLiteral("invalid verification code"));
    context.state.setPassword(account->id, password);
    return HttpReply::ok();
  });

  // {"sms": true}: SMS codes need a solved captcha from now on.
  routes.add("POST", kControl + "/captcha/require", [v](const HttpCall& call) {
    const auto sms = call.hasJsonObject() ? call.json.find("sms") : call.json.end();
    // The value must be a JSON boolean; 1 or "true" is refused and leaves the switch as it was.
    if (sms == call.json.end() || !sms->is_boolean())
      return badRequest(codes::kInvalidInput, QStringLiteral("sms (a boolean) is required"));
    v->smsNeedsCaptcha = sms->get<bool>();
    return HttpReply::ok();
  });
  // The answer of the captcha issued last (or of ?id=).
  routes.add("GET", kControl + "/captcha/answer", [v](const HttpCall& call) {
    QString id = call.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    // The latest id stays set after its captcha was used, so the lookup then fails, as it does
    // before the first captcha is issued.
    if (id.isEmpty()) id = v->latestCaptchaId;
    const auto found = v->captchas.find(id);
    if (found == v->captchas.end())
      return badRequest(codes::kInvalidInput, QStringLiteral("no such captcha"));
    return HttpReply::ok(Json{{"captcha_id", toStd(id)}, {"answer", toStd(found.value())}});
  });
  // The code last sent to ?target= (a phone number or an address) for ?scene=.
  routes.add("GET", kControl + "/codes", [v](const HttpCall& call) {
    // Full decoding turns "%2B" back into the plus sign that a phone number's key starts with.
    const QString target = call.query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded);
    const QString scene = call.query.queryItemValue(QStringLiteral("scene"), QUrl::FullyDecoded);
    // The key function is shared with the sending side, so the target's case doesn't matter.
    // Reading doesn't remove the code; one already taken is reported as not sent.
    const QString code = v->codes.value(Verification::key(scene, target.trimmed()));
    if (code.isEmpty()) return badRequest(codes::kInvalidInput, QStringLiteral("no code sent"));
    return HttpReply::ok(Json{{"code", toStd(code)}});
  });
}

} // namespace yorb::devservice
