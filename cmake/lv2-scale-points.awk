# Rewrites the scale points of the plug-in's LV2 description so each carries the parameter's own
# value. The framework's generator writes them on the normalised 0..1 scale, while the
# parameters it describes (and the values hosts send back) use the real range, so a host's
# drop-down would send 0.583 for the eighth entry of a 0..12 choice.
#
# Reads dsp.ttl and writes it corrected to the file named by the variable `out`. A statement (one parameter) is held
# until its closing " ."; its i-th of n scale points becomes minimum + i * (maximum - minimum) / (n - 1),
# the value the framework's own loop meant. Anything else passes through unchanged.

function flush(    i, n, lo, hi, k, line)
{
    n = 0
    for (i = 1; i <= held; ++i)
        if (lines[i] ~ /^[ \t]*rdf:value /)
            ++n

    if (n >= 2 && haveRange)
    {
        k = 0
        for (i = 1; i <= held; ++i)
        {
            if (lines[i] ~ /^[ \t]*rdf:value /)
            {
                line = lines[i]
                sub(/rdf:value [^ ;]+/, sprintf("rdf:value %.9g", minimum + k * (maximum - minimum) / (n - 1)), line)
                lines[i] = line
                ++k
            }
        }
    }

    for (i = 1; i <= held; ++i)
        print lines[i] > out

    held = 0
    haveMinimum = haveMaximum = haveRange = 0
}

{
    lines[++held] = $0

    if ($0 ~ /^[ \t]*lv2:minimum /)
    {
        minimum = $2 + 0
        haveMinimum = 1
    }
    else if ($0 ~ /^[ \t]*lv2:maximum /)
    {
        maximum = $2 + 0
        haveMaximum = 1
    }

    haveRange = haveMinimum && haveMaximum

    if ($0 ~ / \.$/ || $0 ~ /^[ \t]*$/)
        flush()
}

END { flush() }
