-- System tables shared by every company. {schema} is replaced by the quoted system schema.
-- Every statement is idempotent: a server may run this on every start.

-- Companies the server serves. DB_NAME is the company database name the client sends
-- (CompanyDB, the "$$" / "db.." prefix) and names the store schema c_<db name>.
CREATE TABLE IF NOT EXISTS {schema}."COMPANIES" (
    "COMPANY_ID" VARCHAR(10) NOT NULL PRIMARY KEY,
    "NAME" VARCHAR(60) NOT NULL,
    "DB_NAME" VARCHAR(20) NOT NULL UNIQUE,
    "CODE_PAGE" VARCHAR(10) NOT NULL DEFAULT '936',
    "ENGLISH_NAME" VARCHAR(60) NOT NULL DEFAULT ''
);

-- User groups; a user's group becomes USR_GROUP of the records they create.
CREATE TABLE IF NOT EXISTS {schema}."USER_GROUPS" (
    "GROUP_ID" VARCHAR(10) NOT NULL PRIMARY KEY,
    "NAME" VARCHAR(60) NOT NULL
);

-- Users. PASSWORD_HASH is an Argon2id string (libsodium crypto_pwhash_str); empty = no login.
CREATE TABLE IF NOT EXISTS {schema}."USERS" (
    "USER_ID" VARCHAR(10) NOT NULL PRIMARY KEY,
    "NAME" VARCHAR(40) NOT NULL,
    "GROUP_ID" VARCHAR(10) NOT NULL,
    "PASSWORD_HASH" VARCHAR(255) NOT NULL DEFAULT '',
    "DISABLED" VARCHAR(1) NOT NULL DEFAULT 'N'
);

-- Further groups a user belongs to besides USERS.GROUP_ID (for GROUP_LIST).
CREATE TABLE IF NOT EXISTS {schema}."USER_GROUP_MEMBERS" (
    "USER_ID" VARCHAR(10) NOT NULL,
    "GROUP_ID" VARCHAR(10) NOT NULL,
    PRIMARY KEY ("USER_ID", "GROUP_ID")
);

-- The companies a user may log in to.
CREATE TABLE IF NOT EXISTS {schema}."USER_COMPANIES" (
    "USER_ID" VARCHAR(10) NOT NULL,
    "COMPANY_ID" VARCHAR(10) NOT NULL,
    PRIMARY KEY ("USER_ID", "COMPANY_ID")
);

-- Program rights of a user (SUBJECT_KIND 'U') or a group ('G'); PROGRAM_ID '*' = every program.
-- The columns are the pieces of POWER_DATA after the program ID: RIGHT30 (Y/N), OWNER_RIGHTS
-- (Y/N: rights depend on the record's owner), ACTIONS (12 characters Y/N/R), GROUP_ACTIONS and
-- OTHER_ACTIONS (7 characters each: same-group and other groups' records).
CREATE TABLE IF NOT EXISTS {schema}."PROGRAM_RIGHTS" (
    "SUBJECT_KIND" VARCHAR(1) NOT NULL,
    "SUBJECT_ID" VARCHAR(10) NOT NULL,
    "PROGRAM_ID" VARCHAR(20) NOT NULL,
    "RIGHT30" VARCHAR(1) NOT NULL DEFAULT 'N',
    "OWNER_RIGHTS" VARCHAR(1) NOT NULL DEFAULT 'N',
    "ACTIONS" VARCHAR(12) NOT NULL DEFAULT '',
    "GROUP_ACTIONS" VARCHAR(7) NOT NULL DEFAULT '',
    "OTHER_ACTIONS" VARCHAR(7) NOT NULL DEFAULT '',
    "EX_POWER" TEXT NOT NULL DEFAULT '',
    "BASE_LIMITED" VARCHAR(1) NOT NULL DEFAULT 'N',
    PRIMARY KEY ("SUBJECT_KIND", "SUBJECT_ID", "PROGRAM_ID")
);

-- System settings (SYS001 date style, SYS002 date separator, ...). COMPANY_ID '' holds the
-- default for every company; a row of the company overrides it.
CREATE TABLE IF NOT EXISTS {schema}."SYS_SETTINGS" (
    "COMPANY_ID" VARCHAR(10) NOT NULL DEFAULT '',
    "NAME" VARCHAR(20) NOT NULL,
    "VALUE" VARCHAR(255) NOT NULL DEFAULT '',
    "NOTE" VARCHAR(120) NOT NULL DEFAULT '',
    PRIMARY KEY ("COMPANY_ID", "NAME")
);

-- Programs: the registry the providers and the program-information lookups read.
-- MB002 name, MB003 print report name, MB004..MB008 further program strings, MB009 flag Y/N,
-- MB010 kind (W/E/Z), MB011 English name, MB012 traditional Chinese name, MB013 module,
-- MB014 main table (M11_TABLE), MB015 key fields (M11_KEY), MB016 detail table (D11_TABLE),
-- MB017 master select (M11_SELECT), MB018 detail select (D11_SELECT).
CREATE TABLE IF NOT EXISTS {schema}."ADMMB" (
    "MB001" VARCHAR(20) NOT NULL PRIMARY KEY,
    "MB002" VARCHAR(60) NOT NULL DEFAULT '',
    "MB003" VARCHAR(60) NOT NULL DEFAULT '',
    "MB004" VARCHAR(60) NOT NULL DEFAULT '',
    "MB005" VARCHAR(60) NOT NULL DEFAULT '',
    "MB006" VARCHAR(60) NOT NULL DEFAULT '',
    "MB007" VARCHAR(60) NOT NULL DEFAULT '',
    "MB008" VARCHAR(60) NOT NULL DEFAULT '',
    "MB009" VARCHAR(1) NOT NULL DEFAULT 'N',
    "MB010" VARCHAR(1) NOT NULL DEFAULT '',
    "MB011" VARCHAR(60) NOT NULL DEFAULT '',
    "MB012" VARCHAR(60) NOT NULL DEFAULT '',
    "MB013" VARCHAR(10) NOT NULL DEFAULT '',
    "MB014" VARCHAR(20) NOT NULL DEFAULT '',
    "MB015" VARCHAR(100) NOT NULL DEFAULT '',
    "MB016" VARCHAR(20) NOT NULL DEFAULT '',
    "MB017" TEXT NOT NULL DEFAULT '',
    "MB018" TEXT NOT NULL DEFAULT ''
);

-- Labels of user-defined columns: table, column, label for code pages 936/950, other label.
CREATE TABLE IF NOT EXISTS {schema}."ADMMD" (
    "MD001" VARCHAR(20) NOT NULL,
    "MD002" VARCHAR(20) NOT NULL,
    "MD003" VARCHAR(60) NOT NULL DEFAULT '',
    "MD004" VARCHAR(60) NOT NULL DEFAULT '',
    PRIMARY KEY ("MD001", "MD002")
);

-- Program links: MR001 program, MR002 caption, MR003 discriminating field, MR004/MR005 source
-- fields, MR006 target program, MR007/MR008 target fields, MR009 separator, MR010
-- discriminator value, MR011 order.
CREATE TABLE IF NOT EXISTS {schema}."ADMMR" (
    "MR001" VARCHAR(20) NOT NULL,
    "MR002" VARCHAR(60) NOT NULL DEFAULT '',
    "MR003" VARCHAR(20) NOT NULL DEFAULT '',
    "MR004" VARCHAR(20) NOT NULL DEFAULT '',
    "MR005" VARCHAR(20) NOT NULL DEFAULT '',
    "MR006" VARCHAR(20) NOT NULL DEFAULT '',
    "MR007" VARCHAR(20) NOT NULL DEFAULT '',
    "MR008" VARCHAR(20) NOT NULL DEFAULT '',
    "MR009" VARCHAR(5) NOT NULL DEFAULT '',
    "MR010" VARCHAR(20) NOT NULL DEFAULT '',
    "MR011" VARCHAR(4) NOT NULL,
    PRIMARY KEY ("MR001", "MR011")
);

-- Document attachments of records: program, company, the record's key values joined by "||".
CREATE TABLE IF NOT EXISTS {schema}."ATTACH" (
    "PARENT" VARCHAR(20) NOT NULL,
    "COMPANYID" VARCHAR(10) NOT NULL,
    "KEYVALUES" VARCHAR(255) NOT NULL,
    "SEQNO" INTEGER NOT NULL,
    "USERID" VARCHAR(10) NOT NULL DEFAULT '',
    "TYPE" VARCHAR(10) NOT NULL DEFAULT '',
    "FILENAME" VARCHAR(255) NOT NULL DEFAULT '',
    "DOCID" VARCHAR(40) NOT NULL DEFAULT '',
    "REVISION" INTEGER NOT NULL DEFAULT 0,
    "ADDDATE" VARCHAR(8) NOT NULL DEFAULT '',
    "ADDTIME" VARCHAR(8) NOT NULL DEFAULT '',
    "KEYFIELDS" VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY ("PARENT", "COMPANYID", "KEYVALUES", "SEQNO")
);

-- Print (voucher) formats: report name, format name, format definition.
CREATE TABLE IF NOT EXISTS {schema}."WARRANT" (
    "NT001" VARCHAR(60) NOT NULL,
    "NT002" VARCHAR(60) NOT NULL,
    "NT003" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY ("NT001", "NT002")
);

-- Saved query conditions per company, user (CREATOR) and program (PROGRAMME).
CREATE TABLE IF NOT EXISTS {schema}."SAVED_CONDITIONS" (
    "COMPANY_ID" VARCHAR(10) NOT NULL,
    "CREATOR" VARCHAR(10) NOT NULL,
    "PROGRAMME" VARCHAR(20) NOT NULL,
    "NCONDITION" VARCHAR(20) NOT NULL,
    "CREATE_DATE" VARCHAR(8) NOT NULL DEFAULT '',
    "VCONDITION" TEXT NOT NULL DEFAULT '',
    "ACTIVEPAGE" INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY ("COMPANY_ID", "CREATOR", "PROGRAMME", "NCONDITION")
);

-- Per-user options (GetUserDefine / SetUserDefine): one value per company, user, program
-- ('' = every program), section (e.g. "InputSettings003") and name (e.g. "IsColorManage").
CREATE TABLE IF NOT EXISTS {schema}."USER_SETTINGS" (
    "COMPANY_ID" VARCHAR(10) NOT NULL,
    "USER_ID" VARCHAR(10) NOT NULL,
    "PROGRAM_ID" VARCHAR(20) NOT NULL DEFAULT '',
    "SECTION" VARCHAR(40) NOT NULL,
    "NAME" VARCHAR(40) NOT NULL,
    "VALUE" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY ("COMPANY_ID", "USER_ID", "PROGRAM_ID", "SECTION", "NAME")
);

-- Per-user component settings documents (XML, root MT_User) per company, user and program.
CREATE TABLE IF NOT EXISTS {schema}."USER_FORMATS" (
    "COMPANY_ID" VARCHAR(10) NOT NULL,
    "USER_ID" VARCHAR(10) NOT NULL,
    "PROGRAM_ID" VARCHAR(20) NOT NULL,
    "DOCUMENT" TEXT NOT NULL DEFAULT '',
    "MODI_DATE" VARCHAR(17) NOT NULL DEFAULT '',
    PRIMARY KEY ("COMPANY_ID", "USER_ID", "PROGRAM_ID")
);

-- Login tickets, stored as the hex BLAKE2b hash of the ticket; times in Unix seconds.
CREATE TABLE IF NOT EXISTS {schema}."TICKETS" (
    "TICKET_HASH" VARCHAR(64) NOT NULL PRIMARY KEY,
    "USER_ID" VARCHAR(10) NOT NULL,
    "COMPANY_ID" VARCHAR(10) NOT NULL,
    "ISSUED_AT" BIGINT NOT NULL,
    "EXPIRES_AT" BIGINT NOT NULL
);
