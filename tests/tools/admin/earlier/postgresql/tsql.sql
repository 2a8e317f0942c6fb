-- What both databases need to run the program's statements with the server's meaning.
-- Texts: case-insensitive, accent-sensitive (ICU, secondary strength); a padded character
-- type ignores trailing blanks in comparisons and keeps them in the stored value.
CREATE COLLATION ci_as (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE DOMAIN tsql_text AS bpchar COLLATE ci_as;

-- "+" joins texts (null when either is null) and adds days to a date, as on the server.
CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = textcat);
CREATE FUNCTION tsql_add_days(timestamp, double precision) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 + $2 * interval '1 day' $$;
CREATE FUNCTION tsql_add_days(double precision, timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $2 + $1 * interval '1 day' $$;
CREATE FUNCTION tsql_sub_days(timestamp, double precision) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 - $2 * interval '1 day' $$;
CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = double precision, FUNCTION = tsql_add_days);
CREATE OPERATOR + (LEFTARG = double precision, RIGHTARG = timestamp, FUNCTION = tsql_add_days);
CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = double precision, FUNCTION = tsql_sub_days);

-- A text beside a number becomes a number, or the statement fails, as on the server.
CREATE FUNCTION tsql_text_number(x text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    RETURN btrim(x)::numeric;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data type int.', x;
END $$;
CREATE FUNCTION tsql_add_text_number(text, numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT tsql_text_number($1) + $2 $$;
CREATE FUNCTION tsql_add_number_text(numeric, text) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT $1 + tsql_text_number($2) $$;
CREATE OPERATOR + (LEFTARG = text, RIGHTARG = numeric, FUNCTION = tsql_add_text_number);
CREATE OPERATOR + (LEFTARG = numeric, RIGHTARG = text, FUNCTION = tsql_add_number_text);

-- The server keeps dates from 1753 to 9999.
CREATE FUNCTION tsql_date_range(t timestamp) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF t < '1753-01-01' OR t >= '10000-01-01' THEN
        RAISE EXCEPTION 'The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.';
    END IF;
    RETURN t;
END $$;

-- CONVERT(DATETIME, x, style): 101 mm/dd/yyyy, 103 dd/mm/yyyy, 104 dd.mm.yyyy, 105 dd-mm-yyyy,
-- 102 yyyy.mm.dd; the others read the ISO forms the program writes.
-- IMMUTABLE although the cast reads DateStyle: every session of the program sets 'ISO, YMD'
-- and no index is built on it. It lets the server work out a date made of constants (the end
-- of today in the queues) once, instead of once per row.
CREATE FUNCTION tsql_datetime(x text, style integer) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    m text[];
    s text := btrim(x);
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    IF style IN (101, 103, 104, 105) THEN
        m := regexp_match(s, '^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})(.*)$');
        IF m IS NULL THEN
            RAISE EXCEPTION 'Conversion failed when converting date and/or time from character string.';
        END IF;
        IF style = 101 THEN
            s := m[3] || '-' || m[1] || '-' || m[2] || m[4];
        ELSE
            s := m[3] || '-' || m[2] || '-' || m[1] || m[4];
        END IF;
    ELSIF style = 102 THEN
        s := regexp_replace(s, '^(\d{4})\.(\d{1,2})\.(\d{1,2})', '\1-\2-\3');
    END IF;
    BEGIN
        RETURN tsql_date_range(s::timestamp);
    EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
        RAISE EXCEPTION 'Conversion failed when converting date and/or time from character string.';
    END;
END $$;
CREATE FUNCTION tsql_datetime(x timestamp, style integer) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT x $$;

-- CONVERT(varchar, date, style) and CAST(date AS varchar) (style 0: "Mar  5 2026 10:00AM").
CREATE FUNCTION tsql_datetext(x timestamp, style integer) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE style
        WHEN 101 THEN to_char(x, 'MM/DD/YYYY')
        WHEN 102 THEN to_char(x, 'YYYY.MM.DD')
        WHEN 103 THEN to_char(x, 'DD/MM/YYYY')
        WHEN 104 THEN to_char(x, 'DD.MM.YYYY')
        WHEN 105 THEN to_char(x, 'DD-MM-YYYY')
        WHEN 108 THEN to_char(x, 'HH24:MI:SS')
        WHEN 111 THEN to_char(x, 'YYYY/MM/DD')
        WHEN 112 THEN to_char(x, 'YYYYMMDD')
        WHEN 120 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS')
        WHEN 121 THEN to_char(x, 'YYYY-MM-DD HH24:MI:SS.MS')
        WHEN 126 THEN CASE WHEN date_part('milliseconds', x)::int % 1000 = 0
                           THEN to_char(x, 'YYYY-MM-DD"T"HH24:MI:SS')
                           ELSE to_char(x, 'YYYY-MM-DD"T"HH24:MI:SS.MS') END
        ELSE to_char(x, 'Mon ') || lpad(extract(day FROM x)::int::text, 2) || to_char(x, ' YYYY ') ||
             lpad(to_char(x, 'FMHH12'), 2) || to_char(x, ':MIAM')
    END $$;

-- CAST(x AS int|smallint|tinyint|bigint|bit): a whole number cut toward zero, in the type's range.
CREATE FUNCTION tsql_int(x numeric, kind text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v numeric := trunc(x);
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    IF kind = 'bit' THEN
        RETURN CASE WHEN x <> 0 THEN 1 ELSE 0 END;
    END IF;
    IF (kind = 'int' AND (v < -2147483648 OR v > 2147483647)) OR
       (kind = 'smallint' AND (v < -32768 OR v > 32767)) OR
       (kind = 'tinyint' AND (v < 0 OR v > 255)) OR
       (kind = 'bigint' AND (v < -9223372036854775808 OR v > 9223372036854775807)) THEN
        RAISE EXCEPTION 'Arithmetic overflow error converting expression to data type %.', kind;
    END IF;
    RETURN v;
END $$;
CREATE FUNCTION tsql_int(x integer, kind text) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS $$ SELECT tsql_int(x::numeric, kind) $$;
CREATE FUNCTION tsql_int(x bigint, kind text) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS $$ SELECT tsql_int(x::numeric, kind) $$;
CREATE FUNCTION tsql_int(x double precision, kind text) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS $$ SELECT tsql_int(x::numeric, kind) $$;
-- A text must hold a whole number ("12.5" is refused, as on the server).
CREATE FUNCTION tsql_int(x text, kind text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    IF btrim(x) !~ '^[+-]?[0-9]+$' THEN
        RAISE EXCEPTION 'Conversion failed when converting the varchar value ''%'' to data type %.', x, kind;
    END IF;
    RETURN tsql_int(btrim(x)::numeric, kind);
END $$;

-- CHAR(n) in Windows-1252 (null outside 0-255), NCHAR(n) in Unicode.
CREATE FUNCTION tsql_char(n integer, unicode integer) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n IS NULL OR n < 0 OR n > (CASE WHEN unicode <> 0 THEN 65535 ELSE 255 END) THEN
        RETURN NULL;
    END IF;
    IF n = 0 THEN
        RAISE EXCEPTION 'PostgreSQL cannot keep a null character (CHAR(0)) in a text.';
    END IF;
    IF unicode <> 0 OR n < 128 THEN
        RETURN chr(n);
    END IF;
    BEGIN
        RETURN convert_from(decode(lpad(to_hex(n), 2, '0'), 'hex'), 'WIN1252');
    EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
        RETURN chr(n);
    END;
END $$;

-- DATEDIFF counts the boundaries crossed (weeks begin on Sunday, as the server's default).
CREATE FUNCTION tsql_datediff(part text, a timestamp, b timestamp) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := lower(part);
BEGIN
    IF a IS NULL OR b IS NULL THEN
        RETURN NULL;
    END IF;
    IF p IN ('year', 'yy', 'yyyy') THEN
        RETURN extract(year FROM b) - extract(year FROM a);
    ELSIF p IN ('quarter', 'qq', 'q') THEN
        RETURN (extract(year FROM b) * 4 + extract(quarter FROM b)) - (extract(year FROM a) * 4 + extract(quarter FROM a));
    ELSIF p IN ('month', 'mm', 'm') THEN
        RETURN (extract(year FROM b) * 12 + extract(month FROM b)) - (extract(year FROM a) * 12 + extract(month FROM a));
    ELSIF p IN ('day', 'dd', 'd', 'dayofyear', 'dy', 'y') THEN
        RETURN b::date - a::date;
    ELSIF p IN ('week', 'wk', 'ww') THEN
        RETURN ((b::date - extract(dow FROM b)::int) - (a::date - extract(dow FROM a)::int)) / 7;
    ELSIF p IN ('hour', 'hh') THEN
        RETURN (extract(epoch FROM date_trunc('hour', b)) - extract(epoch FROM date_trunc('hour', a)))::bigint / 3600;
    ELSIF p IN ('minute', 'mi', 'n') THEN
        RETURN (extract(epoch FROM date_trunc('minute', b)) - extract(epoch FROM date_trunc('minute', a)))::bigint / 60;
    ELSIF p IN ('second', 'ss', 's') THEN
        RETURN (extract(epoch FROM date_trunc('second', b)) - extract(epoch FROM date_trunc('second', a)))::bigint;
    END IF;
    RAISE EXCEPTION '''%'' is not a recognized datediff option.', part;
END $$;

CREATE FUNCTION tsql_dateadd(part text, n double precision, t timestamp) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := lower(part);
    k integer := trunc(n);
BEGIN
    IF n IS NULL OR t IS NULL THEN
        RETURN NULL;
    END IF;
    IF p IN ('year', 'yy', 'yyyy') THEN
        RETURN tsql_date_range(t + make_interval(years => k));
    ELSIF p IN ('quarter', 'qq', 'q') THEN
        RETURN tsql_date_range(t + make_interval(months => 3 * k));
    ELSIF p IN ('month', 'mm', 'm') THEN
        RETURN tsql_date_range(t + make_interval(months => k));
    ELSIF p IN ('day', 'dd', 'd', 'dayofyear', 'dy', 'y', 'weekday', 'dw') THEN
        RETURN tsql_date_range(t + make_interval(days => k));
    ELSIF p IN ('week', 'wk', 'ww') THEN
        RETURN tsql_date_range(t + make_interval(weeks => k));
    ELSIF p IN ('hour', 'hh') THEN
        RETURN tsql_date_range(t + make_interval(hours => k));
    ELSIF p IN ('minute', 'mi', 'n') THEN
        RETURN tsql_date_range(t + make_interval(mins => k));
    ELSIF p IN ('second', 'ss', 's') THEN
        RETURN tsql_date_range(t + make_interval(secs => k));
    END IF;
    RAISE EXCEPTION '''%'' is not a recognized dateadd option.', part;
END $$;
