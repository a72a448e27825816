using namespace System.Management.Automation.Language

# Gate for the PowerShell scripts the program embeds. The program starts them
# with Windows PowerShell 5.1 ("powershell"); the tests can only run
# PowerShell 7. This gate reads each script with PowerShell's own parser and
# refuses what would behave differently, or not at all, under 5.1, and
# anything that is not reading. Each script must:
#  - be ASCII, begin with a newline and fit the Windows command-line limit once
#    quoted as the runner quotes it (the script travels verbatim as -Command);
#  - parse without errors;
#  - use no syntax, cmdlet, parameter or automatic variable that 5.1 lacks;
#  - name the encoding of every text file it reads;
#  - hand ConvertTo-Json only values whose JSON is the same in 5.1 and 7;
#  - only read.
#
# What PowerShell 7 cannot show about 5.1, and so what this gate stands in for
# (a green run in 7 proves none of these):
#  - Syntax: 7 parses ?:, ??, ??=, ?., ?[], && / ||, "cmd &", clean { },
#    "`u{...}" and "`e" escapes, the numeric suffixes u/us/y/uy/s/n/ul and 0b
#    literals, and -replace with a script block; 5.1 refuses most of them,
#    and reads the escapes and the script block as plain text without a word.
#  - Cmdlets and parameters new in 6 or 7 (ConvertTo-Json -AsArray,
#    -EscapeHandling, -EnumsAsStrings; ConvertFrom-Json -AsHashtable, -Depth;
#    ForEach-Object -Parallel; Get-Content -AsByteStream; Sort-Object -Top; ...)
#    run in 7 and fail in 5.1. The table below lists the ones this gate knows.
#  - Get-Content without -Encoding reads a BOM-less file as UTF-8 in 7 but in
#    the ANSI code page in 5.1, so non-ASCII text arrives garbled only there.
#    Encodings are limited to names both versions read the same way
#    (-Encoding Default is ANSI in 5.1 and UTF-8 in 7).
#  - ConvertTo-Json: 5.1 writes a DateTime as "\/Date(ms)\/" (7: ISO 8601),
#    an enum as its number in some places and a string in others, a string
#    read by Get-Content as an object with PSPath and friends, and other
#    objects from commands with whatever properties the object has there.
#    The rule here is a static type check: every value reaching
#    ConvertTo-Json must be built from literals, strings, numbers, booleans,
#    $null, casts to [string]/[int]/[long]/[double]/[bool]/..., string
#    operators (-join, -replace, -f, "..."), comparisons, .Count/.Length,
#    [math] results, and collections and hashtables of such values. A value
#    read straight off an object (a CIM property, $_.Name, a date) does not
#    pass until the script converts it. Variables are followed through their
#    assignments (the last unconditional one before the use, any later
#    conditional ones and every one in an enclosing loop), function results
#    through every output statement, parameters through every call site, and
#    collections through every .Add(), += and member or index assignment
#    (also under another name: a copy of the variable, a foreach variable,
#    any function parameter or $_). Not followed: a change made through a
#    deeper path ($a.b.c = ...), through [ref], or by a .NET method other
#    than Add, Insert, AddRange, Push, Enqueue and Set_Item.
#  - 5.1 also escapes <, >, & and ' as \u003c and so on: the text differs but
#    any JSON reader reads the same values, so that is allowed.
#  - 5.1 runs on .NET Framework 4.x, 7 on .NET: type literals are limited to a
#    list of types that exist in both; methods new in .NET (Core) on those
#    types are not caught here.
#  - The real Windows cmdlets (CIM, registry, storage, network, Appx, COM):
#    7 on Linux has none of them; the run harness stands in for them.

$script:RunnerArgs = @('-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-Command')
# CreateProcessW counts the terminating NUL within its 32,767 code units.
$script:CommandLineLimit = 32767

# Windows argv quoting as CommandLineToArgvW decodes it.
function ConvertTo-QuotedArgument([string]$Arg) {
  if ($Arg.Length -gt 0 -and $Arg -notmatch '[ \t"]') { return $Arg }
  $sb = [Text.StringBuilder]::new('"')
  $backslashes = 0
  foreach ($ch in $Arg.ToCharArray()) {
    if ($ch -eq [char]'\') { $backslashes++; continue }
    if ($ch -eq [char]'"') {
      [void]$sb.Append('\', $backslashes * 2 + 1).Append('"')
    } else {
      if ($backslashes) { [void]$sb.Append('\', $backslashes) }
      [void]$sb.Append($ch)
    }
    $backslashes = 0
  }
  if ($backslashes) { [void]$sb.Append('\', $backslashes * 2) }
  [void]$sb.Append('"')
  $sb.ToString()
}

function Get-CommandLineLength([string]$Script) {
  $line = (@('"powershell"') + $script:RunnerArgs + @(ConvertTo-QuotedArgument $Script)) -join ' '
  # UTF-16 code units plus the terminating NUL.
  $line.Length + 1
}

# Cmdlets that only read or shape data already in memory; Get-* reads too.
$script:ReadingCommands = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
foreach ($n in @(
    'ConvertTo-Json', 'ConvertFrom-Json', 'ConvertTo-Csv', 'ConvertFrom-Csv', 'ConvertFrom-StringData',
    'Where-Object', 'Select-Object', 'Sort-Object', 'ForEach-Object', 'Measure-Object', 'Group-Object',
    'Compare-Object', 'Select-String', 'Test-Path', 'Join-Path', 'Split-Path', 'Resolve-Path',
    'Out-Null', 'Out-String', 'Write-Output', 'Format-List', 'Format-Table',
    'where', 'select', 'sort', 'foreach', 'measure', 'group', '%', '?')) { [void]$script:ReadingCommands.Add($n) }
$script:WritingPrefixes = '^(set|new|remove|stop|start|restart|clear)-'
# External tools allowed only in their read-only forms.
$script:ReadingTools = @{
  'powercfg'   = { param($a) $a.Count -gt 0 -and -not ($a | Where-Object { $_ -notmatch '^[-/](getactivescheme|list|l|query|q|qh|getsecuritydescriptor)$' -and $_ -notmatch '^(SCHEME_|SUB_|[0-9a-f-]{36}$)' }) }
  'nvidia-smi' = { param($a) $a.Count -gt 0 -and -not ($a | Where-Object { $_ -notmatch '^--(query-gpu|format)=' }) }
}
# .NET methods that change something, whatever object they are called on.
$script:WritingMethods = @('Delete', 'DeleteSubKey', 'DeleteSubKeyTree', 'DeleteValue', 'SetValue', 'CreateSubKey', 'Save', 'Kill',
  'MoveTo', 'CopyTo', 'Create', 'CreateText', 'AppendText', 'OpenWrite', 'Encrypt', 'Decrypt', 'SetAccessControl')

# Cmdlets that 5.1 does not have.
$script:NewCmdlets = @('Get-Uptime', 'Get-Error', 'Test-Json', 'Join-String', 'ConvertFrom-Markdown', 'Get-MarkdownOption',
  'Show-Markdown', 'Get-ExperimentalFeature', 'Get-PSSubsystem', 'Remove-Alias', 'Remove-Service', 'Get-SecureRandom', 'ConvertTo-CliXml', 'ConvertFrom-CliXml')
# Parameters that 5.1's cmdlets do not have. A parameter written as any
# prefix of one of these is refused as well.
$script:NewParameters = @{
  'ConvertTo-Json'         = @('AsArray', 'EscapeHandling', 'EnumsAsStrings')
  'ConvertFrom-Json'       = @('AsHashtable', 'Depth', 'NoEnumerate', 'DateKind')
  'ForEach-Object'         = @('Parallel', 'ThrottleLimit', 'TimeoutSeconds', 'AsJob', 'UseNewRunspace')
  'Get-Content'            = @('AsByteStream')
  'Sort-Object'            = @('Top', 'Bottom', 'Stable')
  'Select-Object'          = @('SkipIndex')
  'Select-String'          = @('Raw', 'NoEmphasis', 'Culture')
  'Measure-Object'         = @('AllStats', 'StandardDeviation')
  'Join-Path'              = @('AdditionalChildPath', 'Extension')
  'Split-Path'             = @('LeafBase', 'Extension')
  'Get-Date'               = @('AsUTC', 'UnixTimeSeconds')
  'Get-ChildItem'          = @('FollowSymlink')
  'Out-String'             = @('NoNewline')
  'ConvertFrom-StringData' = @('Delimiter')
  'Get-Random'             = @('Shuffle')
  'Group-Object'           = @('NoElement')
  'Test-Path'              = @('OlderThan', 'NewerThan')
}
# Automatic variables that 5.1 does not set (reading them gives $null there).
$script:NewVariables = @('IsWindows', 'IsLinux', 'IsMacOS', 'IsCoreCLR', 'PSStyle', 'PSNativeCommandArgumentPassing',
  'PSNativeCommandUseErrorActionPreference', 'EnabledExperimentalFeatures')
# Encodings both versions read the same way.
$script:SameEncodings = @('UTF8', 'Unicode', 'BigEndianUnicode', 'UTF32', 'Ascii')
# Type literals the scripts may use: present in .NET Framework 4.x and .NET.
$script:KnownTypes = @('int', 'long', 'double', 'decimal', 'bool', 'string', 'char', 'byte', 'single', 'float',
  'int16', 'int32', 'int64', 'uint16', 'uint32', 'uint64', 'void', 'object', 'array', 'hashtable', 'ordered', 'datetime',
  'timespan', 'math', 'regex', 'xml', 'type', 'activator', 'environment', 'console', 'convert', 'guid', 'version',
  'Text.Encoding', 'Text.UTF8Encoding', 'Text.StringBuilder', 'Globalization.CultureInfo', 'Collections.ArrayList',
  'Collections.Hashtable', 'IO.Path', 'IO.MemoryStream', 'Xml.XmlDocument', 'StringComparer', 'StringComparison')
# Casts whose result has one JSON form everywhere.
$script:ScalarCasts = @{
  'string' = 'string'; 'int' = 'number'; 'long' = 'number'; 'double' = 'number'; 'decimal' = 'number'; 'single' = 'number'
  'float' = 'number'; 'byte' = 'number'; 'int16' = 'number'; 'int32' = 'number'; 'int64' = 'number'; 'uint16' = 'number'
  'uint32' = 'number'; 'uint64' = 'number'; 'bool' = 'bool'; 'void' = 'null'
}
# Methods that give a string on any object, or on a string.
$script:StringMethods = @('Trim', 'TrimStart', 'TrimEnd', 'ToUpper', 'ToLower', 'ToUpperInvariant', 'ToLowerInvariant',
  'Substring', 'Replace', 'PadLeft', 'PadRight', 'Insert', 'Normalize')

function Get-TypeKey([ITypeName]$t) {
  $n = $t.FullName -replace '^System\.', ''
  if ($t -is [GenericTypeName] -or $t -is [ArrayTypeName]) { $n = ($t.FullName -replace '^System\.', '') -replace '\[.*$', '' }
  $n
}

function Test-KnownType([ITypeName]$t) {
  if ($t -is [ArrayTypeName]) { return Test-KnownType $t.ElementType }
  if ($t -is [GenericTypeName]) {
    $base = $t.TypeName.FullName -replace '^System\.', ''
    if ($base -notin @('Collections.Generic.List', 'Collections.Generic.HashSet', 'Collections.Generic.Dictionary')) { return $false }
    foreach ($g in $t.GenericArguments) { if (-not (Test-KnownType $g)) { return $false } }
    return $true
  }
  ($t.FullName -replace '^System\.', '') -in $script:KnownTypes
}

function Get-Line([Ast]$a) { "line $($a.Extent.StartLineNumber)" }
function Get-Snippet([Ast]$a) {
  $s = $a.Extent.Text -replace '\s+', ' '
  if ($s.Length -gt 60) { $s = $s.Substring(0, 57) + '...' }
  $s
}

# ---------------------------------------------------------------------------
# JSON stability: a small type inference over the syntax tree. A kind is one
# of string, number, bool, null, coll (a collection or hashtable of stable
# values), any (stable, kind unknown) or bad. Results carry the offending
# node for the report.

function New-Kind([string]$k, [Ast]$bad) { [pscustomobject]@{ K = $k; Bad = $bad } }
function Join-Kind($kinds) {
  $seen = @($kinds | Where-Object { $_ })
  $b = $seen | Where-Object { $_.K -eq 'bad' } | Select-Object -First 1
  if ($b) { return $b }
  $ks = @($seen | ForEach-Object { $_.K } | Where-Object { $_ -ne 'null' } | Select-Object -Unique)
  if ($ks.Count -eq 0) { return New-Kind 'null' }
  if ($ks.Count -eq 1) { return New-Kind $ks[0] }
  New-Kind 'any'
}
function Test-Bad($k) { $k.K -eq 'bad' }

class JsonContext {
  [Ast]$Root
  [hashtable]$Functions = @{}
  [hashtable]$FunctionKinds = @{}
  [hashtable]$InProgress = @{}
  [hashtable]$Mutations = @{}
  # Every assignment and foreach loop as { Name, Scope, Ast } (Name is $null
  # when the target is a member or an index), every command and every
  # instance method call.
  [object[]]$Defs
  [object[]]$Commands
  [object[]]$Invokes
  # Names of every function parameter.
  [string[]]$Parameters = @()
}

function Get-Scope([Ast]$a) {
  $p = $a.Parent
  while ($p) {
    if ($p -is [FunctionDefinitionAst]) { return $p }
    $p = $p.Parent
  }
  $null
}
function Get-ScopeBody($ctx, $scope) { if ($scope) { $scope.Body } else { $ctx.Root } }

# A variable's name without its scope prefix ($script:x is x).
function Get-VarName([VariableExpressionAst]$v) { $v.VariablePath.UserPath -replace '^(script|global|local|private|using):', '' }

function Get-AssignedName([Ast]$left) {
  while ($left -is [AttributedExpressionAst]) { $left = $left.Child }
  if ($left -is [VariableExpressionAst]) { return (Get-VarName $left) }
  $null
}

# Everything a name receives inside one scope (nested functions excluded).
function Get-Definitions($ctx, $scope, [string]$name) {
  $ctx.Defs | Where-Object { $_.Name -eq $name -and $_.Scope -eq $scope } | ForEach-Object { $_.Ast }
}

# The stretch of text in which a definition is sure to have run: the rest of
# the block holding an assignment, or the body of a foreach loop.
function Get-DominatedRange([Ast]$d) {
  if ($d -is [ForEachStatementAst]) { return @($d.Body.Extent.StartOffset, $d.Body.Extent.EndOffset) }
  if ($d.Parent -is [StatementBlockAst] -or $d.Parent -is [NamedBlockAst]) { return @($d.Extent.EndOffset, $d.Parent.Extent.EndOffset) }
  @($d.Extent.EndOffset, -1)
}

function Get-LoopAncestors([Ast]$a) {
  $p = $a.Parent
  while ($p -and $p -isnot [FunctionDefinitionAst]) {
    if ($p -is [LoopStatementAst]) { $p }
    $p = $p.Parent
  }
}

function Get-DefinitionKind($ctx, [Ast]$d) {
  if ($d -is [ForEachStatementAst]) { return Get-ElementKind (Get-StatementKind $ctx $d.Condition) }
  $r = Get-StatementKind $ctx $d.Right
  switch ($d.Operator) {
    'Equals' {
      $l = $d.Left
      if ($l -is [ConvertExpressionAst]) { return Get-CastKind $ctx $l $r }
      return $r
    }
    default { if (Test-Bad $r) { return $r } return New-Kind 'any' }
  }
}

function Get-ElementKind($k) {
  if ($k.K -eq 'coll') { return New-Kind 'any' }
  $k
}

function Get-VariableKind($ctx, [VariableExpressionAst]$v) {
  $path = $v.VariablePath
  $name = Get-VarName $v
  if ($path.DriveName -eq 'env') { return New-Kind 'string' }
  switch ($name) {
    'null' { return New-Kind 'null' }
    { $_ -in @('true', 'false') } { return New-Kind 'bool' }
    { $_ -in @('_', 'PSItem', 'Matches', 'args', 'input', 'this', 'Error') } { return New-Kind 'bad' $v }
  }
  $scope = if ($path.IsScript -or $path.IsGlobal) { $null } else { Get-Scope $v }
  $key = "$name@$($v.Extent.StartOffset)"
  if ($ctx.InProgress.ContainsKey($key)) { return New-Kind 'any' }
  $ctx.InProgress[$key] = $true
  try {
    $k = Get-ReachingKind $ctx $scope $name $v
    if ((-not (Test-Bad $k)) -and ($k.K -in @('coll', 'any'))) {
      $m = Get-MutationKind $ctx $name
      if (Test-Bad $m) { return $m }
    }
    $k
  } finally { $ctx.InProgress.Remove($key) }
}

function Get-ReachingKind($ctx, $scope, [string]$name, [Ast]$use) {
  $at = $use.Extent.StartOffset
  $defs = @(Get-Definitions $ctx $scope $name)
  $dom = $null
  $from = -1
  foreach ($d in $defs) {
    $r = Get-DominatedRange $d
    if ($r[0] -le $at -and $r[1] -ge $use.Extent.EndOffset -and $r[0] -gt $from) { $dom = $d; $from = $r[0] }
  }
  $loops = @(Get-LoopAncestors $use | Where-Object { -not $dom -or $_.Extent.StartOffset -gt $dom.Extent.StartOffset -or $_.Extent.EndOffset -lt $dom.Extent.EndOffset })
  $reach = @($defs | Where-Object {
      $d = $_
      ($d -eq $dom) -or ($d.Extent.StartOffset -ge $from -and $d.Extent.EndOffset -le $at) -or
      @($loops | Where-Object { $d.Extent.StartOffset -ge $_.Extent.StartOffset -and $d.Extent.EndOffset -le $_.Extent.EndOffset }).Count -gt 0
    })
  # A function that sets $script:x may run at any call, so its value always reaches.
  if (-not $scope) { $reach += @($ctx.Defs | Where-Object { $_.Remote -and $_.Name -eq $name } | ForEach-Object { $_.Ast }) }
  $kinds = @($reach | ForEach-Object { Get-DefinitionKind $ctx $_ })
  if (-not $dom -and $scope) {
    $ix = Get-ParameterIndex $scope $name
    if ($ix -ge 0) { $kinds += Get-ParameterKind $ctx $scope $name $ix }
    else {
      # Not set here first: the function sees its caller's variable, which may
      # be any value the script gives that name.
      $kinds += @(Get-Definitions $ctx $null $name | ForEach-Object { Get-DefinitionKind $ctx $_ })
    }
  }
  Join-Kind $kinds
}

function Get-ParameterList($fn) {
  if ($fn.Parameters) { return @($fn.Parameters) }
  if ($fn.Body.ParamBlock) { return @($fn.Body.ParamBlock.Parameters) }
  @()
}
function Get-ParameterIndex($fn, [string]$name) {
  $ps = Get-ParameterList $fn
  for ($i = 0; $i -lt $ps.Count; $i++) { if ((Get-VarName $ps[$i].Name) -eq $name) { return $i } }
  -1
}

# A parameter holds what every call passes in its place.
function Get-ParameterKind($ctx, $fn, [string]$name, [int]$index) {
  $calls = $ctx.Commands | Where-Object { $_.GetCommandName() -eq $fn.Name }
  $kinds = foreach ($c in $calls) {
    $els = @($c.CommandElements | Select-Object -Skip 1)
    $pos = @()
    $arg = $null
    $named = $false
    for ($i = 0; $i -lt $els.Count; $i++) {
      $e = $els[$i]
      if ($e -is [CommandParameterAst]) {
        $val = if ($e.Argument) { $e.Argument } elseif ($i + 1 -lt $els.Count) { $i++; $els[$i] }
        if ($name -like "$($e.ParameterName)*") { $arg = $val; $named = $true }
        continue
      }
      $pos += $e
    }
    if (-not $named -and $index -lt $pos.Count) { $arg = $pos[$index] }
    if ($arg) { Get-ExpressionKind $ctx $arg } else { New-Kind 'null' }
  }
  Join-Kind $kinds
}

# What a collection or hashtable receives after it is made: $x.k = v,
# $x[k] = v, $x.Add(v), $x.Insert(i, v), $x.AddRange(v), $x += v. The same
# object may be reached under other names: a variable assigned $x itself, a
# foreach variable over $x, and - not followed further - any function
# parameter and $_, whose changes therefore count for every collection.
function Get-MutationKind($ctx, [string]$name) {
  if ($ctx.Mutations.ContainsKey($name)) { return $ctx.Mutations[$name] }
  $names = [Collections.Generic.HashSet[string]]::new([StringComparer]::OrdinalIgnoreCase)
  [void]$names.Add($name)
  foreach ($n in @('_', 'PSItem') + $ctx.Parameters) { [void]$names.Add($n) }
  $grew = $true
  while ($grew) {
    $grew = $false
    foreach ($d in $ctx.Defs) {
      $src = if ($d.Ast -is [ForEachStatementAst]) { $d.Ast.Condition } elseif ($d.Ast.Operator -eq 'Equals') { $d.Ast.Right }
      if ($src -is [PipelineAst] -and $src.PipelineElements.Count -eq 1) { $src = $src.PipelineElements[0] }
      if ($src -is [CommandExpressionAst]) { $src = $src.Expression }
      if ($d.Name -and $src -is [VariableExpressionAst] -and $names.Contains((Get-VarName $src)) -and $names.Add($d.Name)) { $grew = $true }
    }
  }
  $isTarget = { param($e) $e -is [VariableExpressionAst] -and $names.Contains((Get-VarName $e)) }
  $kinds = @()
  foreach ($a in $ctx.Defs | Where-Object { $_.Ast -is [AssignmentStatementAst] } | ForEach-Object { $_.Ast }) {
    $l = $a.Left
    $target = if ($l -is [MemberExpressionAst]) { $l.Expression } elseif ($l -is [IndexExpressionAst]) { $l.Target }
    if ($target -and (& $isTarget $target)) {
      $kinds += Get-StatementKind $ctx $a.Right
    }
  }
  foreach ($m in $ctx.Invokes) {
    if ((& $isTarget $m.Expression) -and ("$($m.Member.Value)" -in @('Add', 'Insert', 'AddRange', 'Push', 'Enqueue', 'Set_Item'))) {
      foreach ($x in @($m.Arguments | Select-Object -Last 1)) { $kinds += Get-ExpressionKind $ctx $x }
    }
  }
  $k = Join-Kind $kinds
  $ctx.Mutations[$name] = $k
  $k
}

function Get-CastKind($ctx, [ConvertExpressionAst]$c, $inner) {
  $t = ($c.Type.TypeName.FullName -replace '^System\.', '').ToLowerInvariant()
  if ($script:ScalarCasts.ContainsKey($t)) { return New-Kind $script:ScalarCasts[$t] }
  if ($t -in @('ordered', 'array', 'object[]', 'hashtable')) { if (Test-Bad $inner) { return $inner } return New-Kind 'coll' }
  New-Kind 'bad' $c
}

function Get-FunctionKind($ctx, [string]$name) {
  $fn = $ctx.Functions[$name]
  if ($ctx.FunctionKinds.ContainsKey($name)) { return $ctx.FunctionKinds[$name] }
  if ($ctx.InProgress.ContainsKey("fn:$name")) { return New-Kind 'any' }
  $ctx.InProgress["fn:$name"] = $true
  try {
    $b = $fn.Body
    $k = Join-Kind @((Get-BlockKind $ctx $b.BeginBlock), (Get-BlockKind $ctx $b.ProcessBlock), (Get-BlockKind $ctx $b.EndBlock))
    $ctx.FunctionKinds[$name] = $k
    $k
  } finally { $ctx.InProgress.Remove("fn:$name") }
}

# The kind of everything a block writes to the output.
function Get-BlockKind($ctx, $block) {
  if (-not $block) { return New-Kind 'null' }
  Join-Kind @(foreach ($s in $block.Statements) { Get-StatementKind $ctx $s })
}

function Get-StatementKind($ctx, [Ast]$s) {
  if (-not $s) { return New-Kind 'null' }
  switch ($s.GetType().Name) {
    'CommandExpressionAst' { return Get-ExpressionKind $ctx $s.Expression }
    'PipelineAst' { return Get-PipelineKind $ctx $s }
    'AssignmentStatementAst' { return New-Kind 'null' }
    'FunctionDefinitionAst' { return New-Kind 'null' }
    'IfStatementAst' {
      $ks = @(foreach ($c in $s.Clauses) { Get-BlockKind $ctx $c.Item2 })
      if ($s.ElseClause) { $ks += Get-BlockKind $ctx $s.ElseClause }
      return Join-Kind $ks
    }
    'SwitchStatementAst' {
      $ks = @(foreach ($c in $s.Clauses) { Get-BlockKind $ctx $c.Item2 })
      if ($s.Default) { $ks += Get-BlockKind $ctx $s.Default }
      return Join-Kind $ks
    }
    'TryStatementAst' {
      $ks = @(Get-BlockKind $ctx $s.Body)
      foreach ($c in $s.CatchClauses) { $ks += Get-BlockKind $ctx $c.Body }
      if ($s.Finally) { $ks += Get-BlockKind $ctx $s.Finally }
      return Join-Kind $ks
    }
    'StatementBlockAst' { return Get-BlockKind $ctx $s }
    'ReturnStatementAst' { return Get-StatementKind $ctx $s.Pipeline }
    { $_ -in @('ThrowStatementAst', 'BreakStatementAst', 'ContinueStatementAst', 'ExitStatementAst') } { return New-Kind 'null' }
    { $s -is [LoopStatementAst] -or $s -is [ForEachStatementAst] } { return Get-BlockKind $ctx $s.Body }
  }
  New-Kind 'bad' $s
}

# Commands that pass their input through unchanged, with the parameters that
# keep it so.
$script:Filters = @{
  'Select-Object' = @('First', 'Last', 'Skip', 'Unique', 'Index')
  'Where-Object'  = $null
  'Sort-Object'   = $null
}

function Get-PipelineKind($ctx, [PipelineAst]$p) {
  Get-ElementsKind $ctx @($p.PipelineElements)
}

# What the first elements of a pipeline bring out: an expression, a function
# of the script, or either narrowed by filters that keep each item as it is.
function Get-ElementsKind($ctx, $els) {
  $last = $els[-1]
  if ($last -is [CommandExpressionAst]) {
    if ($els.Count -eq 1) { return Get-ExpressionKind $ctx $last.Expression }
    return New-Kind 'bad' $last
  }
  $name = $last.GetCommandName()
  if ($name -eq 'Out-Null') { return New-Kind 'null' }
  if ($name -and $ctx.Functions.ContainsKey($name)) { return Get-FunctionKind $ctx $name }
  if ($name -in @('ForEach-Object', 'foreach', '%')) {
    # Each item becomes what the script block writes; $_ itself is not stable.
    $sb = @($last.CommandElements | Select-Object -Skip 1)
    if ($sb.Count -eq 1 -and $sb[0] -is [ScriptBlockExpressionAst] -and -not $sb[0].ScriptBlock.BeginBlock -and -not $sb[0].ScriptBlock.ProcessBlock) {
      return Get-ElementKind (Get-BlockKind $ctx $sb[0].ScriptBlock.EndBlock)
    }
  }
  if ($name -and $script:Filters.ContainsKey($name) -and $els.Count -gt 1) {
    $allowed = $script:Filters[$name]
    $ok = $true
    foreach ($e in @($last.CommandElements | Select-Object -Skip 1)) {
      if ($e -is [CommandParameterAst]) {
        if ($null -ne $allowed -and -not ($allowed | Where-Object { $_ -like "$($e.ParameterName)*" })) { $ok = $false }
      } elseif ($null -ne $allowed -and $e -isnot [ConstantExpressionAst]) { $ok = $false }
    }
    if ($ok) { return Get-ElementKind (Get-ElementsKind $ctx @($els[0..($els.Count - 2)])) }
  }
  New-Kind 'bad' $last
}

function Get-ExpressionKind($ctx, [Ast]$e) {
  switch ($e.GetType().Name) {
    'StringConstantExpressionAst' { return New-Kind 'string' }
    'ConstantExpressionAst' { if ($e.Value -is [string]) { return New-Kind 'string' } return New-Kind 'number' }
    'ExpandableStringExpressionAst' { return New-Kind 'string' }
    'VariableExpressionAst' { return Get-VariableKind $ctx $e }
    'ConvertExpressionAst' { return Get-CastKind $ctx $e (Get-ExpressionKind $ctx $e.Child) }
    'ParenExpressionAst' { return Get-StatementKind $ctx $e.Pipeline }
    'SubExpressionAst' { return Get-BlockKind $ctx $e.SubExpression }
    'ArrayExpressionAst' { $k = Get-BlockKind $ctx $e.SubExpression; if (Test-Bad $k) { return $k } return New-Kind 'coll' }
    'ArrayLiteralAst' { $k = Join-Kind @(foreach ($x in $e.Elements) { Get-ExpressionKind $ctx $x }); if (Test-Bad $k) { return $k } return New-Kind 'coll' }
    'HashtableAst' { $k = Join-Kind @(foreach ($p in $e.KeyValuePairs) { Get-StatementKind $ctx $p.Item2 }); if (Test-Bad $k) { return $k } return New-Kind 'coll' }
    'UnaryExpressionAst' { return Get-UnaryKind $ctx $e }
    'BinaryExpressionAst' { return Get-BinaryKind $ctx $e }
    'InvokeMemberExpressionAst' { return Get-InvokeKind $ctx $e }
    'MemberExpressionAst' {
      if ($e.Member -is [StringConstantExpressionAst] -and $e.Member.Value -in @('Count', 'Length')) { return New-Kind 'number' }
      if ($e.Static -and $e.Expression.TypeName.FullName -match '^(System\.)?math$') { return New-Kind 'number' }
      return New-Kind 'bad' $e
    }
    'IndexExpressionAst' {
      $t = Get-ExpressionKind $ctx $e.Target
      if (Test-Bad $t) { return $t }
      if ($t.K -eq 'string') { return New-Kind 'bad' $e } # a [char]
      return New-Kind 'any'
    }
  }
  New-Kind 'bad' $e
}

function Get-UnaryKind($ctx, [UnaryExpressionAst]$e) {
  $c = Get-ExpressionKind $ctx $e.Child
  switch ($e.TokenKind.ToString()) {
    { $_ -in @('Not', 'Exclaim') } { return New-Kind 'bool' }
    'Comma' { if (Test-Bad $c) { return $c } return New-Kind 'coll' }
    { $_ -in @('Join') } { return New-Kind 'string' }
    { $_ -in @('Isplit', 'Csplit') } { return New-Kind 'coll' }
    { $_ -in @('Minus', 'Plus', 'PlusPlus', 'MinusMinus', 'PostfixPlusPlus', 'PostfixMinusMinus', 'Bnot') } {
      if ($c.K -eq 'number') { return $c } return New-Kind 'bad' $e
    }
  }
  New-Kind 'bad' $e
}

function Get-BinaryKind($ctx, [BinaryExpressionAst]$e) {
  $op = $e.Operator.ToString()
  if ($op -in @('Join', 'Format')) { return New-Kind 'string' }
  if ($op -in @('Ireplace', 'Creplace')) {
    $l = Get-ExpressionKind $ctx $e.Left
    if ($l.K -eq 'coll') { return $l }
    return New-Kind 'string'
  }
  if ($op -in @('Isplit', 'Csplit')) { return New-Kind 'coll' }
  if ($op -in @('And', 'Or', 'Xor', 'Is', 'IsNot', 'Icontains', 'Ccontains', 'Inotcontains', 'Cnotcontains', 'Iin', 'Cin', 'Inotin', 'Cnotin')) { return New-Kind 'bool' }
  $l = Get-ExpressionKind $ctx $e.Left
  if ($op -match '^[IC](eq|ne|ge|gt|lt|le|like|notlike|match|notmatch)$') {
    if (Test-Bad $l) { return $l }
    if ($l.K -in @('coll', 'any')) { return $l } # an array on the left filters it
    return New-Kind 'bool'
  }
  $r = Get-ExpressionKind $ctx $e.Right
  switch ($op) {
    'Plus' {
      if ($l.K -eq 'string') { return $l }
      if (Test-Bad $l) { return $l }
      if (Test-Bad $r) { return $r }
      if ($l.K -eq 'null') { return $r }
      if ($l.K -eq 'number' -and $r.K -eq 'number') { return $l }
      if ($l.K -eq 'coll') { return $l }
      return New-Kind 'any'
    }
    { $_ -in @('Minus', 'Multiply', 'Divide', 'Rem', 'Band', 'Bor', 'Bxor', 'Shl', 'Shr') } {
      if ($op -eq 'Multiply' -and $l.K -eq 'string') { return $l }
      if (Test-Bad $l) { return $l }
      if (Test-Bad $r) { return $r }
      if ($l.K -in @('number', 'null') -and $r.K -in @('number', 'null')) { return New-Kind 'number' }
      return New-Kind 'any'
    }
    'DotDot' { return New-Kind 'coll' }
  }
  New-Kind 'bad' $e
}

function Get-InvokeKind($ctx, [InvokeMemberExpressionAst]$e) {
  $m = "$($e.Member.Value)"
  if ($e.Static) {
    $t = ($e.Expression.TypeName.FullName -replace '^System\.', '').ToLowerInvariant()
    if ($t -eq 'math') { return New-Kind 'number' }
    if ($t -eq 'string' -and $m -in @('Join', 'Format', 'Concat')) { return New-Kind 'string' }
    if ($t -eq 'regex' -and $m -in @('Replace', 'Escape', 'Unescape')) { return New-Kind 'string' }
    if ($m -eq 'new' -and $t -match '^(collections\.arraylist|collections\.generic\.list|collections\.hashtable|collections\.generic\.dictionary)') { return New-Kind 'coll' }
    return New-Kind 'bad' $e
  }
  if ($m -eq 'ToString') { return New-Kind 'string' }
  $t = Get-ExpressionKind $ctx $e.Expression
  if (Test-Bad $t) { return $t }
  if ($m -in $script:StringMethods -and $t.K -eq 'string') { return $t }
  if ($m -in @('Contains', 'StartsWith', 'EndsWith', 'Equals') -and $t.K -eq 'string') { return New-Kind 'bool' }
  if ($m -eq 'Split' -and $t.K -eq 'string') { return New-Kind 'coll' }
  if ($m -eq 'ToArray' -and $t.K -eq 'coll') { return $t }
  New-Kind 'bad' $e
}

# The value each ConvertTo-Json receives: -InputObject, its first positional
# argument, or what the pipeline brings.
function Get-JsonInputKind($ctx, [CommandAst]$c) {
  $els = @($c.CommandElements | Select-Object -Skip 1)
  for ($i = 0; $i -lt $els.Count; $i++) {
    $e = $els[$i]
    if ($e -is [CommandParameterAst]) {
      if ('InputObject' -like "$($e.ParameterName)*") {
        $v = if ($e.Argument) { $e.Argument } else { $els[$i + 1] }
        return Get-ExpressionKind $ctx $v
      }
      if (-not $e.Argument -and $e.ParameterName -notmatch '^(c|co|com|comp|compr|compre|compres|compress|EnumsAsStrings|AsArray)$') { $i++ }
      continue
    }
    return Get-ExpressionKind $ctx $e
  }
  $els = @($c.Parent.PipelineElements)
  $ix = [array]::IndexOf($els, $c)
  if ($ix -le 0) { return New-Kind 'null' }
  Get-ElementsKind $ctx @($els[0..($ix - 1)])
}

# ---------------------------------------------------------------------------

function Test-ScriptText {
  param([Parameter(Mandatory)][AllowEmptyString()][string]$Text)
  $problems = [Collections.Generic.List[string]]::new()
  $bad = [regex]::Match($Text, '[^\x00-\x7f]')
  if ($bad.Success) { $problems.Add("non-ASCII character at line $($Text.Substring(0, $bad.Index).Split("`n").Count)") }
  if (-not $Text.StartsWith("`n")) { $problems.Add('does not begin with a newline') }
  $len = Get-CommandLineLength $Text
  if ($len -gt $script:CommandLineLimit) { $problems.Add("command line of $len code units exceeds $($script:CommandLineLimit)") }

  $tokens = $null
  $errors = $null
  $root = [Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
  foreach ($e in $errors) { $problems.Add("syntax error at line $($e.Extent.StartLineNumber): $($e.Message)") }
  if ($errors.Count -gt 0) { return , $problems }

  $all = $root.FindAll({ $true }, $true)
  $ctx = [JsonContext]::new()
  $ctx.Root = $root
  foreach ($f in $all) { if ($f -is [FunctionDefinitionAst]) { $ctx.Functions[$f.Name] = $f } }
  $ctx.Defs = @(foreach ($n in $all) {
      if ($n -is [AssignmentStatementAst]) {
        # $script:x = ... inside a function sets the script's variable.
        $l = $n.Left
        while ($l -is [AttributedExpressionAst]) { $l = $l.Child }
        $shared = $l -is [VariableExpressionAst] -and ($l.VariablePath.IsScript -or $l.VariablePath.IsGlobal)
        $fn = Get-Scope $n
        [pscustomobject]@{ Name = (Get-AssignedName $n.Left); Scope = $(if ($shared) { $null } else { $fn }); Ast = $n; Remote = ($shared -and $fn) }
      }
      elseif ($n -is [ForEachStatementAst]) { [pscustomobject]@{ Name = (Get-VarName $n.Variable); Scope = (Get-Scope $n); Ast = $n } }
    })
  $ctx.Commands = @($all | Where-Object { $_ -is [CommandAst] })
  $ctx.Parameters = @($ctx.Functions.Values | ForEach-Object { Get-ParameterList $_ } | ForEach-Object { Get-VarName $_.Name })
  $ctx.Invokes = @($all | Where-Object { $_ -is [InvokeMemberExpressionAst] -and -not $_.Static })

  # Syntax 5.1 lacks.
  foreach ($a in $all) {
    $where = Get-Line $a
    switch ($a) {
      { $_ -is [TernaryExpressionAst] } { $problems.Add("5.1 lacks the ternary ?: at $where") }
      { $_ -is [PipelineChainAst] } { $problems.Add("5.1 lacks && / || pipeline chains at $where") }
      { $_ -is [BinaryExpressionAst] -and $_.Operator -eq [TokenKind]::QuestionQuestion } { $problems.Add("5.1 lacks the ?? operator at $where") }
      { $_ -is [AssignmentStatementAst] -and $_.Operator -eq [TokenKind]::QuestionQuestionEquals } { $problems.Add("5.1 lacks the ??= operator at $where") }
      { $_ -is [MemberExpressionAst] -and $_.NullConditional } { $problems.Add("5.1 lacks ?. member access at $where") }
      { $_ -is [IndexExpressionAst] -and $_.NullConditional } { $problems.Add("5.1 lacks ?[] indexing at $where") }
      { $_ -is [ScriptBlockAst] -and $_.CleanBlock } { $problems.Add("5.1 lacks the clean block at $where") }
      { $_ -is [PipelineAst] -and $_.Background } { $problems.Add("5.1 lacks the & background operator at $where") }
      { $_ -is [VariableExpressionAst] -and (Get-VarName $_) -in $script:NewVariables } { $problems.Add("5.1 lacks the variable `$$(Get-VarName $_) at $where") }
      { $_ -is [BinaryExpressionAst] -and $_.Operator -in @([TokenKind]::Ireplace, [TokenKind]::Creplace) -and $_.Right -is [ArrayLiteralAst] -and $_.Right.Elements[-1] -is [ScriptBlockExpressionAst] } {
        $problems.Add("5.1 lacks -replace with a script block at $where")
      }
      { $_ -is [TypeExpressionAst] -or $_ -is [TypeConstraintAst] } {
        if (-not (Test-KnownType $_.TypeName)) { $problems.Add("type [$($_.TypeName.FullName)] is not on the list of types both versions have at $where") }
      }
    }
  }
  foreach ($t in $tokens) {
    if ($t.Kind -eq [TokenKind]::Number -and $t.Text -match '^(0b|.*(?<![0-9a-f]x[0-9a-f]*)(u|us|uy|y|s|n|ul)$)') {
      $problems.Add("5.1 lacks the number literal $($t.Text) at line $($t.Extent.StartLineNumber)")
    }
    if ($t.Kind -in @([TokenKind]::StringExpandable, [TokenKind]::HereStringExpandable) -and $t.Text -match '`(u\{|e)') {
      $problems.Add("5.1 reads the escape ``$($Matches[1]) as plain text at line $($t.Extent.StartLineNumber)")
    }
  }

  # Commands: reading only, known to 5.1, encodings named, JSON stable.
  foreach ($c in $all) {
    if ($c -is [CommandAst]) { Test-Command $ctx $c $problems }
    if ($c -is [FileRedirectionAst]) {
      if (-not ($c.Location -is [VariableExpressionAst] -and $c.Location.VariablePath.UserPath -eq 'null')) {
        $problems.Add("redirection to a file at $(Get-Line $c): $($c.Extent.Text)")
      }
    }
    if ($c -is [InvokeMemberExpressionAst] -and "$($c.Member.Value)" -in $script:WritingMethods) {
      $problems.Add(".$($c.Member.Value)( call at $(Get-Line $c)")
    }
  }
  # Belt and braces for method names hidden in strings passed on.
  $lines = $Text.Split("`n")
  for ($i = 0; $i -lt $lines.Count; $i++) {
    if ($lines[$i] -match '\.Delete\s*\(' -and -not ($problems -like "*.Delete( call at line $($i + 1)*")) { $problems.Add(".Delete( call at line $($i + 1)") }
  }
  , $problems
}

function Test-Command($ctx, [CommandAst]$c, $problems) {
  $where = Get-Line $c
  $name = $c.GetCommandName()
  if (-not $name) { $problems.Add("command with a computed name at ${where}: $(Get-Snippet $c)"); return }
  $lower = $name.ToLowerInvariant() -replace '\.exe$', ''
  $rest = @($c.CommandElements | Select-Object -Skip 1)
  if ($ctx.Functions.ContainsKey($name)) { return }
  if ($name -match $script:WritingPrefixes) { $problems.Add("writing command $name at $where"); return }
  if ($lower -eq 'out-file') { $problems.Add("Out-File at $where"); return }
  if ($name -in $script:NewCmdlets) { $problems.Add("5.1 lacks the cmdlet $name at $where"); return }
  if ($lower.StartsWith('get-') -or $script:ReadingCommands.Contains($lower)) {
    $canon = switch ($lower) { { $_ -in @('foreach', '%') } { 'ForEach-Object' } { $_ -in @('where', '?') } { 'Where-Object' } 'select' { 'Select-Object' } 'sort' { 'Sort-Object' } 'measure' { 'Measure-Object' } 'group' { 'Group-Object' } default { $name } }
    $new = $script:NewParameters[$canon]
    foreach ($p in $rest | Where-Object { $_ -is [CommandParameterAst] }) {
      foreach ($n in $new) { if ($n -like "$($p.ParameterName)*") { $problems.Add("5.1 lacks $canon -$n at $where") } }
    }
    if ($canon -eq 'Get-Content') { Test-Encoding $c $rest $where $problems }
    if ($canon -eq 'Select-String' -and ($rest | Where-Object { $_ -is [CommandParameterAst] -and ('Path' -like "$($_.ParameterName)*" -or 'LiteralPath' -like "$($_.ParameterName)*") })) {
      Test-Encoding $c $rest $where $problems
    }
    if ($canon -eq 'ConvertTo-Json') {
      $k = Get-JsonInputKind $ctx $c
      if (Test-Bad $k) {
        $b = if ($k.Bad) { $k.Bad } else { $c }
        $problems.Add("ConvertTo-Json at $where may receive a value whose JSON differs in 5.1 (a date, an enum, an object from a command): $(Get-Snippet $b) at $(Get-Line $b)")
      }
    }
    return
  }
  $tool = $script:ReadingTools[$lower]
  if ($tool) {
    $words = foreach ($a in $rest) {
      if ($a -is [StringConstantExpressionAst]) { $a.Value }
      elseif ($a -is [CommandParameterAst]) { $a.Extent.Text }
      else { "<$($a.Extent.Text)>" }
    }
    if (-not (& $tool @($words))) { $problems.Add("$name with arguments that are not read-only at ${where}: $($words -join ' ')") }
    return
  }
  $problems.Add("command $name is not a known reading command at $where")
}

function Test-Encoding([CommandAst]$c, $rest, [string]$where, $problems) {
  for ($i = 0; $i -lt $rest.Count; $i++) {
    $p = $rest[$i]
    if ($p -is [CommandParameterAst] -and $p.ParameterName.Length -ge 2 -and 'Encoding' -like "$($p.ParameterName)*") {
      $v = if ($p.Argument) { $p.Argument } else { $rest[$i + 1] }
      if ($v -is [StringConstantExpressionAst] -and $v.Value -in $script:SameEncodings) { return }
      $problems.Add("$($c.GetCommandName()) at $where names an encoding 5.1 and 7 read differently or one lacks: $($v.Extent.Text) (use one of $($script:SameEncodings -join ', '))")
      return
    }
  }
  $problems.Add("$($c.GetCommandName()) without -Encoding at ${where}: 5.1 reads a BOM-less file in the ANSI code page")
}

Export-ModuleMember -Function Test-ScriptText, Get-CommandLineLength, ConvertTo-QuotedArgument -Variable CommandLineLimit
