program SumDemo;
{ AddSum adds the first Count bytes of the global Buffer to the global
  Total.
  Its body is the INLINE statement that ZARVO makes from checksum.src:
      zarvo checksum.src Y P
  writes checksum.INL beside the source; the compiler includes it below.
  checksum.src declares Buffer and Total with EXT, so the statement
  names them (MOV SI,BUFFER is $BE/BUFFER) and the compiler puts in
  their offsets: they must be declared before the procedure. AddSum is
  near (FARCALL EQU 0 in checksum.src): Count at [BP+4]. With WORDS
  EQU 1 the routine adds words instead of bytes. }

var
  Buffer: array[1..64] of Byte;
  Total: Word;
  I: Integer;

procedure AddSum(Count: Word);
begin
  {$I checksum.INL}
end;

begin
  for I := 1 to 64 do Buffer[I] := I;
  Total := 0;
  AddSum(64);
  WriteLn('1 + 2 + ... + 64 = ', Total);        { 2080 }
  AddSum(0);
  WriteLn('adding nothing leaves ', Total);
end.
