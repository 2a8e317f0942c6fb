/*
 * Fills freshly created Licserver and Nextrel databases with a random data set that spans three
 * years up to now. Times are kept as seconds from midnight of the first day; timestamp turns them
 * into text using date strings built once in the constructor. fillLicserver must run before
 * fillNextrel, because it records the customer keys that the contacts refer to. Each fill runs as
 * one transaction with synchronous off and reuses one prepared statement per kind of row.
 */
#include "tools/admin/DataGenerator.h"

#include "tools/admin/SqliteFile.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>

namespace orvane::admin {

namespace {

constexpr int kSpanDays = 3 * 365;
constexpr qint64 kDay = 86400;
constexpr int kTechnicians = 20;
constexpr int kTypes = 10;
constexpr int kActiveCounters = 30;

const char *const kProblems[] = {"A impressora de rede está muito lenta a imprimir",
                                 "Não consegue aceder ao correio electrónico",
                                 "O computador não arranca",
                                 "Mensagem de vírus detectado",
                                 "Sem acesso à internet",
                                 "Esqueceu-se da palavra-passe",
                                 "Cópia de segurança falhou durante a noite",
                                 "O programa de facturação dá erro ao emitir facturas",
                                 "Ecrã azul ao iniciar o Windows",
                                 "Pedido de instalação de software"};
const char *const kSolutions[] = {"Reinstalado o controlador da impressora",
                                  "Reconfigurada a conta de correio",
                                  "Substituída a fonte de alimentação",
                                  "Removido o vírus e actualizado o antivírus",
                                  "Reiniciado o router e confirmada a ligação",
                                  "Reposta a palavra-passe",
                                  "Corrigida a tarefa agendada da cópia de segurança",
                                  "Aplicada a actualização do programa de facturação",
                                  "Substituído o disco e reinstalado o sistema",
                                  "Instalado e configurado o programa"};
const char *const kFirstNames[] = {"Ana",  "Rui",   "João",  "Maria",    "Pedro", "Sofia",
                                   "Luís", "Marta", "Paulo", "Fernanda", "Inês",  "Carlos"};
const char *const kLastNames[] = {"Silva",   "Santos", "Ferreira", "Pereira", "Costa",   "Oliveira",
                                  "Martins", "Sousa",  "Rocha",    "Lopes",   "Almeida", "Ribeiro"};
const char *const kBusinesses[] = {"Farmácia", "Construções", "Clínica",       "Advogados",
                                   "Padaria",  "Transportes", "Contabilidade", "Imobiliária"};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Splits total into count parts of 1 to 9 (mean 5) that add up exactly.
std::vector<int> spread(int total, int count, std::mt19937 &random)
{
    std::vector<int> parts(count);
    std::uniform_int_distribution<int> part(1, 9);
    long long sum = 0;
    for (int &p : parts)
        sum += (p = part(random));
    std::uniform_int_distribution<int> index(0, count - 1);
    // Draws count parts, then moves one unit at a time on a randomly chosen part until the sum
    // matches; when lowering, a part of 1 is left as it is. Example: a total of 12 over three
    // parts drawn as 5, 9 and 2 (sum 16) loses four units from the parts above 1.
    while (sum != total) {
        int &p = parts[index(random)];
        if (sum < total) {
            ++p;
            ++sum;
        } else if (p > 1) {
            --p;
            --sum;
        }
    }
    return parts;
}

} // namespace

DataGenerator::DataGenerator(const DataSetSize &size) : m_size(size)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate first = now.date().addDays(-kSpanDays);
    // One date string per day, from kSpanDays days ago to 30 days ahead, each ending in a space so
    // a time can be appended directly. The 30 extra days hold scheduled dates after today.
    for (int day = 0; day <= kSpanDays + 30; ++day)
        m_days.push_back(first.addDays(day).toString(QStringLiteral("yyyy-MM-dd ")).toLatin1());
    // Now, in local time, as seconds since midnight of the first day: kSpanDays whole days plus
    // the seconds already gone today.
    m_now = qint64(kSpanDays) * kDay + now.time().msecsSinceStartOfDay() / 1000;
    for (int i = 1; i <= kTechnicians; ++i)
        m_technicians << QStringLiteral("tec%1").arg(i, 2, 10, QLatin1Char('0'));
}

QByteArray DataGenerator::timestamp(qint64 seconds) const
{
    // The date part is clamped to the table, so a time before the first day or after the last
    // takes that day's date. Example: 2 * 86400 + 3661 seconds gives day 2 and "01:01:01" after
    // that day's date.
    const qint64 day = std::clamp<qint64>(seconds / kDay, 0, qint64(m_days.size()) - 1);
    const int rest = int(seconds - day * kDay);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", rest / 3600, rest / 60 % 60, rest % 60);
    return m_days[size_t(day)] + time;
}

void DataGenerator::fill(const QString &licFile, const QString &mainFile)
{
    // Licserver goes first, since it fills m_customerKeys, which fillNextrel reads.
    fillLicserver(licFile);
    fillNextrel(mainFile);
}

void DataGenerator::fillLicserver(const QString &file)
{
    SqliteFile db(file, false);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF; BEGIN"));

    Statement user(db,
                   "INSERT INTO tbUsers (username, password, nome, cliente_main_id) VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < kTechnicians; ++i) {
        // Technicians have no password and belong to customer 0.
        user.bind(1, utf8(m_technicians.at(i)))
            .bindNull(2)
            .bind(3, utf8(QStringLiteral("Técnico %1").arg(i + 1)))
            .bind(4, qint64(0))
            .run();
    }

    Statement accao(db, "INSERT INTO tbUtilizadores_Accoes (descrit) VALUES (?1)");
    for (const char *text :
         {"Nenhum", "Telefonar ao utilizador", "Visita agendada", "Enviar relatório", "Formação"})
        accao.bind(1, QByteArray(text)).run();

    Statement tipo(db, "INSERT INTO tbAssist_Tipos (descrit, normal, remote, presente, internet, software) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int i = 0; i < kTypes; ++i) {
        tipo.bind(1, utf8(QStringLiteral("Tipo %1").arg(i + 1)));
        for (int flag = 0; flag < 5; ++flag)
            tipo.bind(2 + flag, qint64((i + flag) % 3 == 0 || flag == i % 5));
        tipo.run();
    }

    Statement problem(db, "INSERT INTO tbAssist_Problems (descrit) VALUES (?1)");
    Statement solve(db, "INSERT INTO tbAssist_Solves (descrit) VALUES (?1)");
    for (int i = 0; i < 200; ++i) {
        // Ten texts with suffixes (1) to (20), so all 200 rows differ.
        problem.bind(1, utf8(QString::fromUtf8(kProblems[i % 10]) + QStringLiteral(" (%1)").arg(i / 10 + 1)))
            .run();
        solve.bind(1, utf8(QString::fromUtf8(kSolutions[i % 10]) + QStringLiteral(" (%1)").arg(i / 10 + 1)))
            .run();
    }

    // Customers: seven in ten with a contract of 1, 3, 6 or 12 months started in the span.
    Statement customer(db,
                       "INSERT INTO tbClients_Main (descrit, descrit_small, chave, contrato, prazo_resposta, "
                       "contrato_inicio, contrato_meses, contrato_horas, contacto_nome, telefone, email) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    Statement server(db,
                     "INSERT INTO tbServers (cliente_main_id, nome, windows_domain, administrator_account, "
                     "administrator_password) VALUES (?1, ?2, ?3, ?4, ?5)");
    Statement login(
        db, "INSERT INTO tbUsers (username, password, nome, cliente_main_id) VALUES (?1, ?2, ?3, ?4)");
    std::vector<int> responseHours(size_t(m_size.customers) + 1);
    for (int c = 1; c <= m_size.customers; ++c) {
        const QString name =
            QStringLiteral("%1 %2 %3, Lda.")
                .arg(QString::fromUtf8(kBusinesses[c % 8]), QString::fromUtf8(kLastNames[c % 12]))
                .arg(c);
        // Zero-padded to five digits: customer 42 gets "C00042". The keys are stored in order, so
        // customer c is at m_customerKeys[c - 1].
        const QByteArray key = QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')).toLatin1();
        m_customerKeys.push_back(key);
        const bool contract = chance(0.7);
        const int hours[] = {4, 8, 24, 48};
        // Response time in hours, indexed by customer number, and 48 without a contract; it also
        // gives each request's date_for_close.
        responseHours[size_t(c)] = contract ? hours[pick(4)] : 48;
        customer.bind(1, utf8(name)).bind(2, utf8(name.left(20))).bind(3, key).bind(4, qint64(contract));
        customer.bind(5, qint64(responseHours[size_t(c)]));
        if (contract) {
            const int months[] = {1, 3, 6, 12};
            const double limits[] = {5, 10, 20, 40, 100};
            // A contract starts at midnight of a random day in the span: left(10) keeps only the
            // date.
            customer.bind(6, timestamp(qint64(pick(kSpanDays)) * kDay).left(10) + " 00:00:00")
                .bind(7, qint64(months[pick(4)]))
                .bind(8, limits[pick(5)]);
        } else {
            customer.bindNull(6).bindNull(7).bindNull(8);
        }
        customer
            .bind(9, utf8(QString::fromUtf8(kFirstNames[c % 12]) + QLatin1Char(' ') +
                          QString::fromUtf8(kLastNames[(c / 12) % 12])))
            .bind(10, QByteArray::number(253000000 + c))
            .bind(11, "geral@cliente" + QByteArray::number(c) + ".pt")
            .run();
        if (chance(0.8)) {
            server.bind(1, qint64(c))
                .bind(2, "SRV-" + key)
                .bind(3, "cliente" + QByteArray::number(c) + ".local")
                .bind(4, QByteArray("Administrator"))
                .bind(5, "Adm-" + key)
                .run();
        }
        // Every fourth customer also gets a web login in tbUsers, tied to that customer.
        if (c % 4 == 0)
            login.bind(1, "web" + key).bind(2, "Web-" + key).bind(3, utf8(name)).bind(4, qint64(c)).run();
    }

    // End users, each with a computer and most with an e-mail account.
    Statement endUser(db,
                      "INSERT INTO tbUtilizadores (cliente_main_id, descrit, username, password, accao_id, "
                      "desactivado) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    Statement computer(db, "INSERT INTO tbClients (cliente_main_id, utilizador_id, host, descrit, ip) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)");
    Statement email(db, "INSERT INTO tbEmails (cliente_main_id, utilizador_id, nome, email, account) "
                        "VALUES (?1, ?2, ?3, ?4, ?5)");
    std::vector<int> endUserCustomer(size_t(m_size.endUsers) + 1);
    for (int u = 1; u <= m_size.endUsers; ++u) {
        // End users go round-robin over the customers: end user customers + 1 comes back to
        // customer 1.
        const int c = 1 + (u - 1) % m_size.customers;
        endUserCustomer[size_t(u)] = c;
        const QString name = QString::fromUtf8(kFirstNames[u % 12]) + QLatin1Char(' ') +
                             QString::fromUtf8(kLastNames[(u / 12) % 12]) + QStringLiteral(" %1").arg(u);
        const QByteArray account = "u" + QByteArray::number(u);
        endUser.bind(1, qint64(c)).bind(2, utf8(name)).bind(3, account).bind(4, "Pw-" + account);
        endUser.bind(5, qint64(1 + pick(5))).run();
        computer.bind(1, qint64(c)).bind(2, qint64(u)).bind(3, "PC-" + account).bind(4, QByteArray("Posto"));
        if (chance(0.95))
            computer.bind(5, "10." + QByteArray::number(c / 250) + '.' + QByteArray::number(c % 250) + '.' +
                                 QByteArray::number(1 + u % 250));
        else
            computer.bindNull(5);
        computer.run();
        if (chance(0.9)) {
            const QByteArray address = account + "@cliente" + QByteArray::number(c) + ".pt";
            email.bind(1, qint64(c))
                .bind(2, qint64(u))
                .bind(3, utf8(name))
                .bind(4, address)
                .bind(5, address)
                .run();
        }
    }

    // Requests in date order; the open ones are drawn from the latest (twice as many
    // as are open, or all of them), the counters from the open ones.
    const int requests = m_size.requests;
    std::vector<char> open(size_t(requests), 0);
    {
        // Example: 1000 requests with 50 open give a window of indices 900 to 999, and 50 shuffled
        // ones among them are marked open. With fewer requests than twice the open ones, the
        // window covers all requests and caps how many are open.
        const int window = std::min(requests, m_size.openRequests * 2);
        std::vector<int> latest(static_cast<size_t>(window));
        std::iota(latest.begin(), latest.end(), requests - window);
        std::shuffle(latest.begin(), latest.end(), m_random);
        for (int i = 0; i < m_size.openRequests && i < window; ++i)
            open[size_t(latest[size_t(i)])] = 1;
    }
    // Each request gets 1 to 9 bookings, and the counts add up to journalRows.
    const std::vector<int> bookings = spread(m_size.journalRows, requests, m_random);

    Statement request(
        db, "INSERT INTO tbAssist (cliente_main_id, tipo_id, utilizador_id, prioridade_id, "
            "date_reported, date_agendado, date_for_close, date_closed, date_created, descrit, "
            "descrit_closed, tecnico, duracao, closed, terceiros, garantia, sucess, remote, internet, "
            "presente, software, activo, activo_data_inicio, activo_user, email_intro, email_close) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 1, ?17, "
            "?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25)");
    Statement booking(
        db, "INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES (?1, ?2, ?3, ?4)");
    const qint64 first = 8 * 3600; // the first request on the first morning
    int counters = 0;
    for (int i = 0; i < requests; ++i) {
        // Reports are spread evenly from 08:00 on the first day to an hour before now, plus up to
        // 10 minutes, so a higher index means a later report.
        const qint64 reported = first + (m_now - first - 3600) * i / requests +
                                std::uniform_int_distribution<int>(0, 600)(m_random);
        const int u = 1 + pick(m_size.endUsers);
        const int c = endUserCustomer[size_t(u)];
        const bool isOpen = open[size_t(i)];
        const QByteArray technician = utf8(m_technicians.at(pick(kTechnicians)));
        // Open requests run until now; closed ones close 30 minutes to 10 days after the report,
        // but never after now.
        const qint64 closedAt =
            isOpen ? m_now
                   : std::min(m_now,
                              reported + std::uniform_int_distribution<qint64>(1800, 10 * kDay)(m_random));

        // Bookings between the report and the closing (or now); the total is the request's duracao.
        const int rows = bookings[size_t(i)];
        std::vector<std::pair<qint64, int>> booked;
        int total = 0;
        for (int r = 0; r < rows; ++r) {
            // Evenly spaced strictly between the report and the close: three bookings fall at a
            // quarter, a half and three quarters of the way.
            const qint64 at = reported + (closedAt - reported) * (r + 1) / (rows + 1);
            // 15 to 240 minutes in steps of 5. One in a hundred is a correction of minus a quarter
            // (60 becomes -15), and it still counts into total.
            int minutes = 5 * std::uniform_int_distribution<int>(3, 48)(m_random);
            if (chance(0.01))
                minutes = -minutes / 4;
            booked.emplace_back(at, minutes);
            total += minutes;
        }

        const int kind = pick(100);    // 50 on site, 25 remote, 10 internet, 7 presente, 8 software
        const int priority = pick(10); // 2 in 10 without one
        request.bind(1, qint64(c)).bind(2, qint64(1 + pick(kTypes))).bind(3, qint64(u));
        if (priority < 2)
            request.bindNull(4);
        else
            request.bind(4, qint64(priority < 6 ? 1 : priority < 9 ? 2 : 3));
        const QByteArray reportedText = timestamp(reported);
        request.bind(5, reportedText);
        const int schedule = pick(10);
        // One in ten open requests is scheduled 1 to 14 days ahead; otherwise a draw below 3
        // schedules the visit for the day after the report.
        if (isOpen && schedule == 0)
            request.bind(6, timestamp(m_now + kDay * (1 + pick(14))));
        else if (schedule < 3)
            request.bind(6, timestamp(reported + kDay));
        else
            request.bindNull(6);
        request.bind(7, timestamp(reported + 3600 * responseHours[size_t(c)]));
        const QByteArray closedText = timestamp(closedAt);
        if (isOpen)
            request.bindNull(8);
        else
            request.bind(8, closedText);
        // date_created is the same text as date_reported; the problem text, like the solution
        // below, follows i % 10.
        request.bind(9, reportedText).bind(10, QByteArray(kProblems[i % 10]));
        if (isOpen)
            request.bindNull(11);
        else
            request.bind(11, QByteArray(kSolutions[i % 10]));
        // duracao is the sum of the bookings, corrections included, and closed is 1 exactly when
        // the request is not open.
        request.bind(12, technician).bind(13, qint64(total)).bind(14, qint64(!isOpen));
        request.bind(15, qint64(isOpen && chance(0.05))).bind(16, qint64(chance(0.05)));
        // Parameters 17 to 20 are remote, internet, presente and software, since sucess is fixed
        // at 1 in the statement. A kind below 50 sets none of them, which is the on-site case.
        request.bind(17, qint64(kind >= 50 && kind < 75))
            .bind(18, qint64(kind >= 75 && kind < 85))
            .bind(19, qint64(kind >= 85 && kind < 92))
            .bind(20, qint64(kind >= 92));
        // At most kActiveCounters open requests get a running counter. Every third of them has no
        // start time, which marks it paused; the others started 5 to 124 minutes ago.
        if (isOpen && counters < kActiveCounters && chance(0.05)) {
            ++counters;
            request.bind(21, qint64(1));
            if (counters % 3 == 0)
                request.bindNull(22); // paused
            else
                request.bind(22, timestamp(m_now - 60 * (5 + pick(120))));
            request.bind(23, technician);
        } else {
            request.bind(21, qint64(0)).bindNull(22).bindNull(23);
        }
        request.bind(24, qint64(1)).bind(25, qint64(!isOpen && chance(0.8)));
        request.run();

        // Read right after the request's insert, before any booking insert changes it.
        const qint64 id = sqlite3_last_insert_rowid(db.handle());
        for (const auto &[at, minutes] : booked) {
            booking.bind(1, id).bind(2, timestamp(at));
            // Eight in ten bookings go to the request's own technician.
            if (chance(0.8))
                booking.bind(3, technician);
            else
                booking.bind(3, utf8(m_technicians.at(pick(kTechnicians))));
            booking.bind(4, qint64(minutes)).run();
        }
    }
    db.exec(QStringLiteral("COMMIT"));
}

void DataGenerator::fillNextrel(const QString &file)
{
    SqliteFile db(file, false);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF; BEGIN"));

    // Three contacts per customer plus callers of no customer; most have one number,
    // some two, a few share one, some are stored with blanks around them.
    Statement contact(db, "INSERT INTO tbContactos (nome_union, chave) VALUES (?1, ?2)");
    Statement phone(db, "INSERT INTO tbContactos_Telefones (contacto_id, telefone) VALUES (?1, ?2)");
    std::vector<QByteArray> known;
    const int contacts = m_size.customers * 3 + 500;
    for (int k = 1; k <= contacts; ++k) {
        // Three contacts per customer: contacts 1 to 3 take customer 1's key. Contacts past the
        // last customer get "X<k>".
        const int c = (k - 1) / 3;
        const QByteArray key = c < m_size.customers ? m_customerKeys[size_t(c)] : "X" + QByteArray::number(k);
        contact
            .bind(1, utf8(QString::fromUtf8(kFirstNames[k % 12]) + QLatin1Char(' ') +
                          QString::fromUtf8(kLastNames[(k / 12) % 12]) + QStringLiteral(" (%1)").arg(k)))
            .bind(2, key)
            .run();
        const int numbers = chance(0.3) ? 2 : 1;
        for (int n = 0; n < numbers; ++n) {
            // 910000000 + 3k + n differs for every contact and n, since n is 0 or 1.
            QByteArray number = QByteArray::number(910000000 + k * 3 + n);
            // Two in a hundred numbers reuse one already given to a contact.
            if (!known.empty() && chance(0.02))
                number = known[size_t(pick(int(known.size())))].trimmed(); // shared with another contact
            known.push_back(number);
            // Five in a hundred are stored with a blank on each side, while known keeps them
            // without blanks.
            phone.bind(1, qint64(k)).bind(2, chance(0.05) ? " " + number + " " : number).run();
        }
    }

    Statement call(db,
                   "INSERT INTO tbRDIS_Server (data, call_from, call_to, recebida) VALUES (?1, ?2, ?3, ?4)");
    const QByteArray lines[] = {"253000100", "253000101", "253000102"};
    for (int i = 0; i < m_size.calls; ++i) {
        // Calls are spread evenly over the span up to now, without either end.
        const qint64 at = m_now * (i + 1) / (m_size.calls + 1);
        // known is never empty here, since every contact got at least one number.
        QByteArray from = chance(0.6) ? known[size_t(pick(int(known.size())))]
                                      : QByteArray::number(960000000 + pick(10000000));
        if (chance(0.03))
            from = " " + from;
        call.bind(1, timestamp(at)).bind(2, from).bind(3, lines[pick(3)]);
        // recebida is 1 for seven in ten calls, 0 for one and null for two.
        const int answered = pick(10);
        if (answered < 7)
            call.bind(4, qint64(1));
        else if (answered < 8)
            call.bind(4, qint64(0));
        else
            call.bindNull(4);
        call.run();
    }
    db.exec(QStringLiteral("COMMIT"));
}

} // namespace orvane::admin
